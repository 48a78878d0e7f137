/// <reference types="vite/client" />

// Build settings: fixed when the front end is built, never read at run time.
interface ImportMetaEnv {
  /** Origin of the account web service (no trailing slash). */
  readonly VITE_ACCOUNT_BASE_URL: string;
  /** Host of the privacy-enhanced YouTube player used for video frames. */
  readonly VITE_VIDEO_EMBED_HOST: string;
  /** Host of the second video player (Vimeo). */
  readonly VITE_VIDEO_PLAYER_HOST: string;
  /** Google OAuth client id of the web edition. */
  readonly VITE_GOOGLE_CLIENT_ID: string;
  /** Origin of Google's APIs (the Drive API and its upload path), no trailing slash. */
  readonly VITE_GOOGLE_API_ORIGIN: string;
  /** Origin of Google's accounts host, which serves the web edition's browser sign-in script. */
  readonly VITE_GOOGLE_ACCOUNTS_ORIGIN: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
