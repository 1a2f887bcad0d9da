// The app's self-update, in one place: the host's updater module (updater.ts, loaded on demand),
// the update's store (updateState.ts), the chip in the top bar (its styles in update.css) and the
// settings' update panel with its line on the launch content. Two entries: this one, for the app
// shell (the store and the chip, in the first script), and panel.ts, for the settings' update
// tile, so that the panel and the launch status stay in the script of the page that shows them.
export { UpdateChip } from "./UpdateChip";
export {
  getUpdateState,
  startUpdateTimers,
  subscribeUpdateState,
  useUpdateState,
  type UpdatePhase,
  type UpdateState,
} from "./updateState";
