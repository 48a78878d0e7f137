/*
 * The process entry point: all start-up work happens inside run, which never returns.
 */
#include "lib/run.h"

int main() { qb::run(); }
