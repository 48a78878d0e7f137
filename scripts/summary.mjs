// Adds up the test reports of one check run and prints the closing line
// "N passed, N failed" (with skipped ones when there are any).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
for (const name of readdirSync(dir)) {
  const text = readFileSync(join(dir, name), 'utf8');
  if (name.endsWith('.json')) {
    const report = JSON.parse(text);
    passed += report.numPassedTests ?? 0;
    failed += report.numFailedTests ?? 0;
    skipped += (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0);
  } else if (name.endsWith('.xml')) {
    const suite = text.match(/<testsuite\b[^>]*>/)?.[0] ?? '';
    const attr = (key) => Number(suite.match(new RegExp(`\\b${key}="(\\d+)"`))?.[1] ?? 0);
    const total = attr('tests');
    const bad = attr('failures') + attr('errors');
    // Disabled gtest cases are child-process entry points of other tests, not skipped tests.
    const skip = attr('skipped');
    passed += total - bad - skip - attr('disabled');
    failed += bad;
    skipped += skip;
  }
}
console.log(`${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ''));
process.exit(failed > 0 ? 1 : 0);
