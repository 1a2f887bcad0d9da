// The update panel's entry, for the settings' update tile (see index.ts for why it is apart).
export { UpdatePanel } from "./UpdatePanel";
