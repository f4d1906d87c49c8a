// The studio page: wires the canvas, the panel and the server together.
import { enqueue, getJson, post, postFile, settled, busy } from './api.js';
import { Panel } from './panel.js';
import { View } from './view.js';

const $ = (id) => document.getElementById(id);

function message(text, error = false) {
  const m = $('message');
  m.textContent = text;
  m.classList.toggle('error', error);
}

function reportError(e) {
  message(e.message || String(e), true);
}

const catalogue = await getJson('/api/catalogue');
const view = new View($('canvas'), $('viewport'), catalogue.zoomLevels, reportError);
let state = null;

const actions = {
  layer(op, body) {
    return run(() => post(`/api/layer/${op}`, body));
  },
  menu(body) {
    return run(() => post('/api/menu', body));
  },
};
const panel = new Panel(catalogue, actions);

function applyState(next) {
  const resized = !state || next.width !== state.width || next.height !== state.height;
  state = next;
  panel.update(state);
  if (resized) {
    view.setPicture(state.width, state.height);
    panel.showSize(state.width, state.height);
  }
}

// Runs one queued operation that answers with {state, dirty}.
function run(request) {
  return enqueue(async () => {
    const reply = await request();
    applyState(reply.state);
    if (reply.dirty) view.invalidate(toRect(reply.dirty));
    return reply;
  }).catch(reportError);
}

const toRect = ([x, y, w, h]) => ({ x, y, w, h });

// ---- painting ----

let stroke = null;

function strokePoint(e) {
  const r = $('canvas').getBoundingClientRect();
  const events = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
  for (const ev of events.length ? events : [e]) {
    const p = view.toPicture(ev.clientX - r.left, ev.clientY - r.top);
    const pressure = ev.pointerType === 'mouse' ? 1 : Math.max(0, Math.min(1, ev.pressure || 0));
    stroke.pending.push({ x: p.x, y: p.y, pressure, time: ev.timeStamp });
  }
}

// Sends the points collected so far; while one batch is in flight the next one grows.
function pump(s) {
  if (s.sending) return;
  if (s.pending.length) {
    const points = s.pending.splice(0);
    s.sending = true;
    enqueue(async () => {
      if (s.id === null) return;
      const reply = await post('/api/stroke/points', { stroke: s.id, points });
      if (reply.dirty) view.invalidate(toRect(reply.dirty));
    })
      .catch(reportError)
      .finally(() => {
        s.sending = false;
        pump(s);
      });
  } else if (s.ended && !s.closed) {
    s.closed = true;
    run(() => (s.id === null ? getJson('/api/state').then((st) => ({ state: st })) :
      post('/api/stroke/end', { stroke: s.id })));
  }
}

let panning = null;
let spaceDown = false;

$('canvas').addEventListener('pointerdown', (e) => {
  $('canvas').setPointerCapture(e.pointerId);
  if (e.button === 1 || (e.button === 0 && spaceDown)) {
    panning = { x: e.clientX, y: e.clientY };
    e.preventDefault();
    return;
  }
  if (e.button !== 0) return;
  const s = { id: null, pending: [], sending: false, ended: false, closed: false };
  stroke = s;
  const brush = panel.brush();
  enqueue(async () => {
    s.id = (await post('/api/stroke/begin', { brush })).stroke;
  }).catch(reportError);
  strokePoint(e);
  pump(s);
});

$('canvas').addEventListener('pointermove', (e) => {
  const r = $('canvas').getBoundingClientRect();
  const p = view.toPicture(e.clientX - r.left, e.clientY - r.top);
  $('position').textContent = `${Math.floor(p.x)}, ${Math.floor(p.y)}`;
  if (panning) {
    view.panBy(e.clientX - panning.x, e.clientY - panning.y);
    panning = { x: e.clientX, y: e.clientY };
  } else if (stroke) {
    strokePoint(e);
    pump(stroke);
  }
});

function endPointer(e) {
  if (panning) {
    panning = null;
    return;
  }
  if (!stroke) return;
  if (e.type === 'pointerup') strokePoint(e);
  stroke.ended = true;
  pump(stroke);
  stroke = null;
}
$('canvas').addEventListener('pointerup', endPointer);
$('canvas').addEventListener('pointercancel', endPointer);
$('canvas').addEventListener('contextmenu', (e) => e.preventDefault());
$('canvas').addEventListener('auxclick', (e) => e.preventDefault());

$('viewport').addEventListener('wheel', (e) => {
  e.preventDefault();
  const r = $('canvas').getBoundingClientRect();
  view.zoomBy(e.deltaY < 0 ? 1 : -1, e.clientX - r.left, e.clientY - r.top);
}, { passive: false });

view.onChange(() => {
  const z = view.zoom;
  $('zoom-label').textContent = `${Number(((100 * z.enlarge) / z.reduce).toFixed(1))} %`;
});

// ---- keys, history and files ----

const undo = () => run(() => post('/api/undo'));
const redo = () => run(() => post('/api/redo'));
$('undo').onclick = undo;
$('redo').onclick = redo;

window.addEventListener('keydown', (e) => {
  if (e.target instanceof HTMLInputElement && e.target.type !== 'range' && e.target.type !== 'checkbox') return;
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'z') {
    e.preventDefault();
    e.shiftKey ? redo() : undo();
  } else if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'y') {
    e.preventDefault();
    redo();
  } else if (e.code === 'Space') {
    e.preventDefault();
    spaceDown = true;
    $('viewport').classList.add('panning');
  }
});
window.addEventListener('keyup', (e) => {
  if (e.code === 'Space') {
    spaceDown = false;
    $('viewport').classList.remove('panning');
  }
});

function openFile(input, as) {
  input.onchange = () => {
    const file = input.files[0];
    input.value = '';
    if (!file) return;
    run(() => postFile(`/api/open?as=${as}`, file)).then((r) => r && message(`opened ${file.name}`));
  };
}
openFile($('open-layer'), 'layer');
openFile($('open-picture'), 'picture');

async function save(format) {
  await settled();
  const a = document.createElement('a');
  a.href = `/api/save?format=${format}`;
  a.download = format === 'png' ? 'picture.png' : 'picture.jpg';
  document.body.append(a);
  a.click();
  a.remove();
}
$('save-png').onclick = () => save('png');
$('save-jpeg').onclick = () => save('jpeg');
$('new-picture').onclick = () =>
  run(() => post('/api/new', { width: Number($('new-width').value), height: Number($('new-height').value) }));

// Hooks for tests and for the console.
window.studio = {
  view,
  panel,
  get state() { return state; },
  async idle() {
    do {
      await settled();
      await view.idle();
    } while (busy() || stroke);
  },
};

applyState(await getJson('/api/state'));
view.fit();
document.body.dataset.ready = '1';
