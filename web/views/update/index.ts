// The app's self-update, in one place: the host's updater module (updater.ts, loaded on demand),
// the update's store (updateState.ts) and the chip in the top bar (its styles in update.css). The
// settings' update panel (views/settings/UpdatePanel.tsx) and the app shell use only what this
// index gives.
export { UpdateChip } from "./UpdateChip";
export {
  checkForUpdate,
  getUpdateState,
  installUpdate,
  setUpdateState,
  startUpdateTimers,
  subscribeUpdateState,
  useUpdateState,
  type UpdatePhase,
  type UpdateState,
} from "./updateState";
