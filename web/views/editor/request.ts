import type { Item, Quiz, Subject } from "../../planner";

/** What a view asks the editor sheet to open. */
export interface EditorRequest {
  kind: "plan" | "quiz" | "idea" | "subject";
  item?: Item;
  quiz?: Quiz;
  subject?: Subject;
  prefill?: string;
  ideaId?: string;
}
