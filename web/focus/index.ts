// The focus overlay's entry for the rest of the page: the launch content's status and check,
// which the update panel shows. The overlay itself, focus/session/FocusSession.tsx, is the other
// entry; the app loads it on demand so that it stays out of the first script.
export { checkLaunchContent, getLaunchStatus, type LaunchStatus } from "./launch/launch";
