// The editor sheet, as the rest of the page opens it.
export { EditorSheet } from "./EditorSheet";
