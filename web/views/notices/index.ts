export { StorageNotices } from "./StorageNotices";
