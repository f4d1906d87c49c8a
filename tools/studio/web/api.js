// Requests to the studio server. Operations that change the picture run one after another
// through `enqueue`, in the order the user made them; view requests go beside them.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function checked(response) {
  if (response.ok) return response;
  let message = response.statusText;
  try {
    message = (await response.json()).error || message;
  } catch (_) { /* not JSON */ }
  throw new ApiError(response.status, message);
}

export async function getJson(path) {
  return (await checked(await fetch(path))).json();
}

export async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body ?? {}),
  });
  return (await checked(response)).json();
}

export async function postFile(path, file) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/octet-stream' },
    body: file,
  });
  return (await checked(response)).json();
}

// Pixels of the picture rectangle rendered at a zoom ("4", "1/4"), as RGBA.
export async function view(rect, zoom) {
  const q = new URLSearchParams({ x: rect.x, y: rect.y, w: rect.w, h: rect.h, zoom });
  const response = await checked(await fetch(`/api/view?${q}`));
  const [x, y, w, h] = response.headers.get('X-View-Rect').split(',').map(Number);
  const [width, height] = response.headers.get('X-View-Size').split(',').map(Number);
  const data = new Uint8ClampedArray(await response.arrayBuffer());
  return { rect: { x, y, w, h }, width, height, data };
}

let chain = Promise.resolve();
let waiting = 0;

// Runs fn after every operation queued before it; the result is fn's.
export function enqueue(fn) {
  waiting++;
  const run = chain.then(fn);
  chain = run.catch(() => {}).finally(() => { waiting--; });
  return run;
}

export function busy() {
  return waiting > 0;
}

export function settled() {
  return chain;
}
