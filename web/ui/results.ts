import { formatDuration, minutesToClock } from "../planner";

/**
 * What the live region says after a change the student made: one short line
 * per result, naming the record where there is one. Changes the page makes on
 * its own (sync merges, the clock) say nothing.
 */
export const resultText = {
  done: (title: string, done: boolean) => (done ? `已完成：${title}` : `已改为未完成：${title}`),
  deleted: (title: string) => `已删除：${title}`,
  saved: (title: string) => `已保存：${title}`,
  postponed: (title: string, minutes: number) => `已推迟 ${formatDuration(minutes)}：${title}`,
  tomorrow: (title: string) => `已挪到明天：${title}`,
  ideaAdded: "已记下想法",
  ideaDeleted: "已删除想法",
  goal: (minutes: number) => `每天专注目标：${formatDuration(minutes)}`,
  clock: (label: string, minutes: number) => `${label}时间：${minutesToClock(minutes)}`,
  sampleLoaded: "已载入示例数据",
  wiped: "已清空全部数据",
};
