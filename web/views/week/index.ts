// Loaded on demand by the app: the week page holds the calendar, the statistics and the settings.
export { WeekPage } from "./WeekPage";
