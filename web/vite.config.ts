import { defineConfig } from 'vite';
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

export default defineConfig({
  root: here,
  base: '/',
  publicDir: 'public',
  plugins: [react(), tailwindcss()],
  define,
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    assetsDir: 'assets',
    // The desktop shell serves these files itself; no module-preload polyfill
    // (it would be an inline script, which the content security policy refuses).
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 1200,
  },
});
