// Types of the front-end file server shared by the stand-ins and the end-to-end harness.
import type { ServerResponse } from "node:http";

export declare const contentTypes: Record<string, string>;
export declare function serveFrontEnd(
  res: ServerResponse,
  root: string,
  path: string,
): Promise<void>;
