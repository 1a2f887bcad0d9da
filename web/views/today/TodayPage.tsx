import {
  formatOneDecimal,
  formatClock,
  formatDuration,
  formatWeekdayDate,
  minutesToClock,
  useData,
} from "../../planner";
import { icons } from "../../ui/icons";
import { useUIContext } from "../../ui/ui-context";
import { DialCard } from "./DialCard";
import { todayModel } from "./model";
import { NowCard } from "./NowCard";
import { QuizTiles } from "./QuizTiles";
import { UpNextRow } from "./UpNextRow";

export function TodayPage() {
  const data = useData();
  const { now } = useUIContext();
  const model = todayModel(data, now);

  return (
    <div className="today">
      <div className="today-left">
        <div className="hero">
          <div className="eyebrow">
            {formatWeekdayDate(now)} · {formatClock(now)}
          </div>
          <h1 className="headline">
            {model.headline[0]}
            <br />
            <span className="headline-dim">{model.headline[1]}</span>
          </h1>
        </div>

        <NowCard
          data={data}
          item={model.current}
          now={now}
          focusMinutes={model.focusMinutes}
          hasItems={model.today.length > 0}
        />

        <section className="upnext" aria-label="接下来">
          <div className="section-head">
            <h3>接下来</h3>
            <span>
              已完成 {model.done.length} 项 · 专注 {formatDuration(model.focusMinutes)}
            </span>
          </div>
          {model.upNext.map((item) => (
            <UpNextRow key={item.id} data={data} item={item} now={now} />
          ))}
          <div className="row row-sleep">
            <span className="row-time">{minutesToClock(data.settings.bedtime)}</span>
            <span className="row-bar" />
            <div className="row-main">
              <span className="row-title row-title-dim">
                <span className="sleep-icon">{icons.moon(15)}</span>
                放下手机，睡觉
              </span>
            </div>
            <span className="row-meta">{formatOneDecimal(model.sleepHours)} 小时</span>
          </div>
        </section>

        <QuizTiles data={data} now={now} />
      </div>
      <DialCard data={data} now={now} />
    </div>
  );
}
