import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { ErrorBoundary } from "./ErrorBoundary";
import { startAssistant } from "./assistant/store";
import { startPlanner } from "./planner";
import { startSync } from "./sync/engine";
import "./styles/index.css";
import { watchWindowActivity } from "./ui/activity";
import { inShell } from "./ui/platform";

// The stores start before the first render: the views read them from it on.
startPlanner();
startSync();
startAssistant();

const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");

watchWindowActivity();

createRoot(root).render(
  <StrictMode>
    <ErrorBoundary>
      <App />
    </ErrorBoundary>
  </StrictMode>,
);

// Inside the host, presses on the toolbar move the window.
if (inShell) void import("./shell/window").then((shell) => shell.installDragRegions());
