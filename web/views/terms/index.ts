// The terms and their weekly timetables: the list in the settings and the editor sheet.
export { TermEditor } from "./TermEditor";
export { TermList } from "./TermList";
