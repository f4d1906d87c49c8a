// The canvas shows the part of the picture that fits the viewport at the current zoom. Pixels
// come from the server, rendered by the engine at that zoom; changed areas are collected and
// fetched with at most one request in flight, so requests never pile up.
import { view as fetchView } from './api.js';

export class View {
  constructor(canvas, viewport, zoomLevels, onError) {
    this.canvas = canvas;
    this.viewport = viewport;
    this.ctx = canvas.getContext('2d', { willReadFrequently: true });
    this.levels = zoomLevels.map((text) => {
      const [e, r] = text.startsWith('1/') ? [1, Number(text.slice(2))] : [Number(text), 1];
      return { text, enlarge: e, reduce: r };
    });
    this.zoomIndex = this.levels.findIndex((z) => z.text === '1');
    this.ox = 0;
    this.oy = 0;
    this.width = 0;
    this.height = 0;
    this.dirty = null;
    this.inFlight = null;
    this.generation = 0;
    this.onError = onError;
    this.listeners = [];
    new ResizeObserver(() => this.fit()).observe(viewport);
  }

  get zoom() { return this.levels[this.zoomIndex]; }
  get scale() { return this.zoom.enlarge / this.zoom.reduce; }

  onChange(fn) { this.listeners.push(fn); }

  fit() {
    const w = this.viewport.clientWidth, h = this.viewport.clientHeight;
    if (w === this.canvas.width && h === this.canvas.height) return;
    this.canvas.width = w;
    this.canvas.height = h;
    this.refreshAll();
  }

  // A new picture: 100 %, the top-left corner a little inside the viewport.
  setPicture(width, height) {
    this.width = width;
    this.height = height;
    this.zoomIndex = this.levels.findIndex((z) => z.text === '1');
    this.ox = 16;
    this.oy = 16;
    this.refreshAll();
  }

  toPicture(sx, sy) {
    return { x: (sx - this.ox) / this.scale, y: (sy - this.oy) / this.scale };
  }

  toScreen(px, py) {
    return { x: this.ox + px * this.scale, y: this.oy + py * this.scale };
  }

  setZoom(text, sx = this.canvas.width / 2, sy = this.canvas.height / 2) {
    const index = this.levels.findIndex((z) => z.text === text);
    if (index >= 0) this.zoomTo(index, sx, sy);
  }

  // Zooms by steps of the zoom table, keeping the picture point under (sx, sy) in place.
  zoomBy(steps, sx, sy) {
    this.zoomTo(Math.max(0, Math.min(this.levels.length - 1, this.zoomIndex + steps)), sx, sy);
  }

  zoomTo(index, sx, sy) {
    if (index === this.zoomIndex) return;
    const p = this.toPicture(sx, sy);
    this.zoomIndex = index;
    this.ox = Math.round(sx - p.x * this.scale);
    this.oy = Math.round(sy - p.y * this.scale);
    this.generation++;
    this.refreshAll();
  }

  panBy(dx, dy) {
    dx = Math.round(dx);
    dy = Math.round(dy);
    if (!dx && !dy) return;
    this.ox += dx;
    this.oy += dy;
    // Move what is shown at once; the newly exposed parts follow from the server.
    this.ctx.globalCompositeOperation = 'copy';
    this.ctx.drawImage(this.canvas, dx, dy);
    this.ctx.globalCompositeOperation = 'source-over';
    this.paintSurround();
    this.invalidate(this.visible());
  }

  // Picture rectangle currently visible.
  visible() {
    const a = this.toPicture(0, 0), b = this.toPicture(this.canvas.width, this.canvas.height);
    const x0 = Math.max(0, Math.floor(a.x)), y0 = Math.max(0, Math.floor(a.y));
    const x1 = Math.min(this.width, Math.ceil(b.x)), y1 = Math.min(this.height, Math.ceil(b.y));
    return { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
  }

  // The area around the picture.
  paintSurround() {
    const { ctx } = this;
    const tl = this.toScreen(0, 0), br = this.toScreen(this.width, this.height);
    ctx.save();
    ctx.fillStyle = '#4a4d52';
    ctx.beginPath();
    ctx.rect(0, 0, this.canvas.width, this.canvas.height);
    ctx.rect(tl.x, tl.y, br.x - tl.x, br.y - tl.y);
    ctx.fill('evenodd');
    ctx.restore();
  }

  refreshAll() {
    this.ctx.fillStyle = '#4a4d52';
    this.ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
    this.dirty = null;
    this.invalidate(this.visible());
    for (const fn of this.listeners) fn();
  }

  invalidate(rect) {
    if (!rect || rect.w <= 0 || rect.h <= 0) return;
    if (!this.dirty) {
      this.dirty = { ...rect };
    } else {
      const x1 = Math.max(this.dirty.x + this.dirty.w, rect.x + rect.w);
      const y1 = Math.max(this.dirty.y + this.dirty.h, rect.y + rect.h);
      this.dirty.x = Math.min(this.dirty.x, rect.x);
      this.dirty.y = Math.min(this.dirty.y, rect.y);
      this.dirty.w = x1 - this.dirty.x;
      this.dirty.h = y1 - this.dirty.y;
    }
    this.pump();
  }

  pump() {
    if (this.inFlight || !this.dirty) return;
    const v = this.visible();
    const d = this.dirty;
    this.dirty = null;
    let x0 = Math.max(d.x, v.x), y0 = Math.max(d.y, v.y);
    let x1 = Math.min(d.x + d.w, v.x + v.w), y1 = Math.min(d.y + d.h, v.y + v.h);
    if (x1 <= x0 || y1 <= y0) return;
    // Reduced views sample every n-th picture pixel from 0: keep requests on that grid.
    const n = this.zoom.reduce;
    x0 = Math.floor(x0 / n) * n;
    y0 = Math.floor(y0 / n) * n;
    x1 = Math.min(this.width, Math.ceil(x1 / n) * n);
    y1 = Math.min(this.height, Math.ceil(y1 / n) * n);
    const generation = this.generation;
    const zoom = this.zoom;
    this.inFlight = fetchView({ x: x0, y: y0, w: x1 - x0, h: y1 - y0 }, zoom.text)
      .then((px) => {
        if (generation !== this.generation || px.width === 0) return;
        const at = this.toScreen(px.rect.x, px.rect.y);
        this.ctx.putImageData(new ImageData(px.data, px.width, px.height), at.x, at.y);
      })
      .catch((e) => this.onError(e))
      .finally(() => {
        this.inFlight = null;
        this.pump();
      });
  }

  // Resolves once every changed area has been fetched and drawn.
  async idle() {
    while (this.inFlight || this.dirty) {
      if (this.inFlight) await this.inFlight;
      else this.pump();
      await new Promise((r) => setTimeout(r, 0));
    }
  }
}
