// Defaults for the build settings. CMake passes its cache variables through
// the environment of `vite build`; a plain `npm run build` uses these.
export const buildDefaults = {
  VITE_ACCOUNT_BASE_URL: 'https://account.quillborne.invalid',
  VITE_VIDEO_EMBED_HOST: 'www.youtube-nocookie.com',
  VITE_VIDEO_PLAYER_HOST: 'player.vimeo.com',
  VITE_GOOGLE_CLIENT_ID: 'quillborne-web-client-id.apps.googleusercontent.com',
  VITE_GOOGLE_API_ORIGIN: 'https://www.googleapis.com',
  VITE_GOOGLE_ACCOUNTS_ORIGIN: 'https://accounts.google.com',
} as const;
