/**
 * How long a test waits for a condition before it fails. A condition that holds ends the wait at
 * once, so the bound costs nothing on a run that passes; it is generous because a busy machine
 * stretches the second that the test libraries allow by default well past itself.
 */
export const WAIT_BOUND = 20_000;

/** The same for a condition in a page of the browser, which a busy machine slows further still. */
export const E2E_WAIT_BOUND = 60_000;
