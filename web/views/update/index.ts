// The app update: its store and the chip in the top bar (the settings show its panel).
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
