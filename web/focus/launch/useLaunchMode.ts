import { useCallback, useEffect, useRef, useState } from "react";
import {
  bundleMinMinutes,
  launchBase,
  loadBundleInfo,
  rollbackLaunchContent,
  type BundleInfo,
  type LaunchReport,
} from "./launch";

/** Why the launch mode cannot start now, or null when it can. */
export function launchUnavailable(bundle: BundleInfo | null, itemMinutes: number): string | null {
  if (!launchBase || !bundle) return "发射内容未安装";
  const min = bundleMinMinutes(bundle);
  if (min !== null && itemMinutes < min) return `至少需要 ${min} 分钟`;
  return null;
}

/**
 * The launch mode's part of one overlay: the installed bundle, the finish
 * sent to its page, the report it sends back, and whether its page failed.
 */
export function useLaunchMode() {
  const [bundle, setBundle] = useState<BundleInfo | null>(null);
  const [finishRequest, setFinishRequest] = useState<{ early: boolean } | null>(null);
  const [summary, setSummary] = useState<LaunchReport | null>(null);
  const [broken, setBroken] = useState(false);
  // Why the broken bundle could not be disabled, when the host said so.
  const [rollbackFailure, setRollbackFailure] = useState<string | null>(null);
  const rolledBack = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    let alive = true;
    void loadBundleInfo().then((info) => {
      if (alive && info) setBundle(info);
    });
    return () => {
      alive = false;
    };
  }, []);

  const onBroken = useCallback(() => {
    setBroken(true);
    // A later board stage makes a new frame with its own deadline; the bundle it
    // reports is the one already disabled, so it is rolled back once per overlay.
    if (rolledBack.current) return;
    rolledBack.current = true;
    void rollbackLaunchContent().then((outcome) => {
      if (mounted.current && outcome.failure) setRollbackFailure(outcome.failure);
    });
  }, []);

  return {
    bundle,
    finishRequest,
    setFinishRequest,
    summary,
    setSummary,
    broken,
    rollbackFailure,
    onBroken,
  };
}
