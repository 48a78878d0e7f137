// The three listings the Drive sync asks for, in Drive's query language. Every value put into a query
// is quoted and escaped: an owner id or a Drive id holding a quote or a backslash must not end the
// literal early and change what the query selects.
import { FOLDER_MIME } from './driveSettings';
import { QB } from './layout';

/** A string literal of Drive's query language. */
export function driveQueryString(value: string): string {
  return "'" + value.replace(/\\/g, '\\\\').replace(/'/g, "\\'") + "'";
}

export function rootFolderQuery(root: string): string {
  return (
    `mimeType=${driveQueryString(FOLDER_MIME)} and trashed=false and ` +
    `appProperties has { key=${driveQueryString(QB.root)} and value=${driveQueryString(root)} }`
  );
}

export function childFoldersQuery(parentId: string): string {
  return `${driveQueryString(parentId)} in parents and mimeType=${driveQueryString(FOLDER_MIME)} and trashed=false`;
}

export function childrenQuery(parentId: string): string {
  return `${driveQueryString(parentId)} in parents and trashed=false`;
}
