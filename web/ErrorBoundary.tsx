// The page's last line of defence: a render that throws shows a plain message with a way out
// instead of a blank window. Reloading reads the stored data again; nothing was changed.
import { Component, type ReactNode } from "react";

export const crashTitle = "页面出错了";
export const crashMessage = "你的数据没有受影响，仍然保存在本机。重新载入页面就能继续使用。";

interface State {
  failed: boolean;
}

// React catches render errors only in a class component's lifecycle methods.
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    console.error("the page failed to render", error);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="crash" role="alert">
        <h1>{crashTitle}</h1>
        <p>{crashMessage}</p>
        <button type="button" className="btn-primary" onClick={() => window.location.reload()}>
          重新载入
        </button>
      </div>
    );
  }
}
