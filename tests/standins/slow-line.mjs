// A slow line for the stand-in services: request bodies read, and answers written, at a set number
// of bytes a second, as a writer's connection would carry them. A rate of 0 is no limit.

/** Reads a request's whole body, taking no more than `rate()` bytes a second of it. */
export function readAtRate(request, rate, { maxBytes = Infinity } = {}) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let received = 0;
    const start = Date.now();
    // When the bytes received so far would have arrived on the line.
    const due = () => {
      const bytesPerSecond = rate();
      return bytesPerSecond > 0 ? start + (received / bytesPerSecond) * 1000 - Date.now() : 0;
    };
    request.on('data', (chunk) => {
      received += chunk.length;
      if (received > maxBytes) {
        reject(new Error('request body too large'));
        request.destroy();
        return;
      }
      chunks.push(chunk);
      // Held back, the client's bytes wait in its own buffers, as on a line that carries no more.
      const wait = due();
      if (wait > 0) {
        request.pause();
        setTimeout(() => request.resume(), wait);
      }
    });
    request.on('end', () => {
      const wait = due();
      // At full speed the body is handed on at once: a timer's turn would slow every request.
      if (wait > 0) setTimeout(() => resolve(Buffer.concat(chunks)), wait);
      else resolve(Buffer.concat(chunks));
    });
    request.on('error', reject);
  });
}

/** Writes `body` and ends the answer, giving out no more than `rate` bytes a second. */
export function endAtRate(response, body, rate) {
  const bytes = typeof body === 'string' ? Buffer.from(body) : (body ?? Buffer.alloc(0));
  if (!(rate > 0)) {
    response.end(bytes);
    return;
  }
  // A tenth of a second's worth at a time.
  const piece = Math.max(1, Math.floor(rate / 10));
  let at = 0;
  const next = () => {
    if (response.destroyed) return;
    if (at + piece >= bytes.length) {
      response.end(bytes.subarray(at));
      return;
    }
    response.write(bytes.subarray(at, at + piece));
    at += piece;
    setTimeout(next, 100);
  };
  next();
}
