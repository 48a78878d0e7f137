import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { buildDefaults } from './buildSettings';

const here = fileURLToPath(new URL('.', import.meta.url));

// Every build setting comes from the environment when set (CMake sets them),
// else from buildDefaults; the result is baked into the bundle.
const define: Record<string, string> = {};
for (const [key, fallback] of Object.entries(buildDefaults)) {
  define[`import.meta.env.${key}`] = JSON.stringify(process.env[key] || fallback);
}

/**
 * KaTeX's style sheet names each font three times (woff2, woff, ttf) for old browsers. Both engines
 * the program runs in load woff2, so the older copies would only be embedded in the executable and
 * never served: more than half of the compressed front end. Only the woff2 sources are kept.
 */
export function katexWoff2Only(): Plugin {
  const olderSources = /,\s*url\([^)]*\.(?:woff|ttf)\)\s*format\((['"])(?:woff|truetype)\1\)/g;
  return {
    name: 'katex-woff2-only',
    enforce: 'pre',
    transform(code, id) {
      if (!/[\\/]katex[\\/]dist[\\/]katex(\.min)?\.css$/.test(id)) return undefined;
      return { code: code.replace(olderSources, ''), map: null };
    },
  };
}

export default defineConfig({
  root: here,
  base: '/',
  publicDir: 'public',
  plugins: [katexWoff2Only(), react(), tailwindcss()],
  define,
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    assetsDir: 'assets',
    // The desktop shell serves these files itself; no module-preload polyfill
    // (it would be an inline script, which the content security policy refuses).
    // A lazily loaded chunk is not hinted with modulepreload links either: the
    // desktop engine fetched each such chunk twice, once for the hint and again
    // for the import itself, so the editor's 320 KB reached the page twice at
    // every start. Style sheets still load through the bundler's helper.
    modulePreload: {
      polyfill: false,
      resolveDependencies: (_file, deps) => deps.filter((dep) => dep.endsWith('.css')),
    },
    chunkSizeWarningLimit: 1200,
  },
});
