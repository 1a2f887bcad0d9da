// Build settings of the page read by the sync engine.
interface ImportMetaEnv {
  /** Base address of the GitHub REST API; "https://api.github.com" when not set. */
  readonly VITE_TAVREL_GITHUB_API?: string;
}
