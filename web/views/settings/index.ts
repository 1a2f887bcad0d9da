export { SettingsTiles } from "./SettingsTiles";
