// Where the Drive client goes. The origins are build settings, fixed when the front end is built;
// tests point them at the stand-in Drive.
export const DRIVE_API_BASE = import.meta.env.VITE_GOOGLE_API_ORIGIN + '/drive/v3';
export const DRIVE_UPLOAD_BASE = import.meta.env.VITE_GOOGLE_API_ORIGIN + '/upload/drive/v3';
/** Google's browser sign-in script, which only the web edition loads. */
export const GOOGLE_IDENTITY_SCRIPT = import.meta.env.VITE_GOOGLE_ACCOUNTS_ORIGIN + '/gsi/client';
export const GOOGLE_WEB_CLIENT_ID = import.meta.env.VITE_GOOGLE_CLIENT_ID;
/** Access only to the Drive files that the program created or opened. */
export const DRIVE_SCOPE = 'https://www.googleapis.com/auth/drive.file';
export const FOLDER_MIME = 'application/vnd.google-apps.folder';
export const FILE_FIELDS = 'id,name,version,mimeType,size,appProperties';
