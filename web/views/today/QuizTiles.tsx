import { dayDiff, subjectOf, type PlannerData } from "../../planner";
import { ProgressBar } from "../../ui/atoms";
import { useUIContext } from "../../ui/ui-context";
import { upcomingQuizzes } from "./model";

export interface QuizTilesProps {
  data: PlannerData;
  now: number;
}

const shownQuizzes = 3;
const farDays = 7;
export const quizFallbackColor = "#5E5CE6";

export function QuizTiles({ data, now }: QuizTilesProps) {
  const { openEditor } = useUIContext();
  const quizzes = upcomingQuizzes(data, now).slice(0, shownQuizzes);
  if (quizzes.length === 0) return null;

  return (
    <section className="quiz-tiles" aria-label="小测倒计时">
      {quizzes.map((quiz) => {
        const days = dayDiff(quiz.date, now);
        const color = subjectOf(data, quiz.subjectId)?.color ?? quizFallbackColor;
        return (
          <button
            type="button"
            key={quiz.id}
            className="card quiz-tile"
            onClick={() => openEditor({ kind: "quiz", quiz })}
          >
            <span className={days > farDays ? "quiz-days is-far" : "quiz-days"}>
              {days === 0 ? "今" : days}
              <small>天</small>
            </span>
            <span className="quiz-name">{quiz.title}</span>
            <span className="quiz-progress">
              <ProgressBar value={quiz.readiness} color={color} />
              <small>{Math.round(quiz.readiness * 100)}%</small>
            </span>
          </button>
        );
      })}
    </section>
  );
}
