import { icons } from "../../ui/icons";
import { dragRegionProps } from "../../ui/platform";

/** The overlay's bar: close (or abandon) and what is being focused on; it drags the window. */
export function FocusTopBar({ title, onClose }: { title: string; onClose: () => void }) {
  return (
    <div className="focus-top" {...dragRegionProps}>
      <button type="button" className="focus-close" aria-label="关闭" onClick={onClose}>
        {icons.close(14)}
      </button>
      <span className="focus-top-title" {...dragRegionProps}>
        {title}
      </span>
      <span className="focus-top-spacer" />
    </div>
  );
}
