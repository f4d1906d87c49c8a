// The side panel: brush settings, the layer list and its options, and the image menu, built
// from the server's catalogue.

const $ = (id) => document.getElementById(id);

function fillSelect(select, rows) {
  select.replaceChildren(...rows.map(([value, label]) => new Option(label, value)));
}

export class Panel {
  constructor(catalogue, actions) {
    this.actions = actions;
    this.state = null;
    fillSelect($('grit'), catalogue.gritPresets.map((name, i) => [i, `${i} ${name}`]));
    // The engine names some mix modes in lower case; the menu starts every label with a capital.
    const label = (name) => name.charAt(0).toUpperCase() + name.slice(1);
    fillSelect($('mix-mode'), catalogue.mixModes.map((m) => [m.number, `${label(m.name)} (${m.number})`]));
    fillSelect($('layer-blend'), catalogue.blendModes.map((name) => [name, name]));
    $('size').max = catalogue.maxBrushSize;
    $('new-width').max = catalogue.maxSide;
    $('new-height').max = catalogue.maxSide;
    for (const out of document.querySelectorAll('output')) {
      const input = $(out.htmlFor);
      const show = () => { out.value = input.value; };
      input.addEventListener('input', show);
      show();
    }

    $('layer-add').onclick = () => actions.layer('add', {});
    $('layer-delete').onclick = () => actions.layer('delete', { slot: this.current });
    $('layer-merge').onclick = () => actions.layer('merge-down', { slot: this.current });
    $('layer-up').onclick = () => this.move(+1);
    $('layer-down').onclick = () => this.move(-1);
    $('layer-opacity').onchange = () =>
      actions.layer('options', { slot: this.current, opacity: Number($('layer-opacity').value) });
    $('layer-blend').onchange = () =>
      actions.layer('options', { slot: this.current, blend: $('layer-blend').value });
    this.buildMenu(catalogue.menu);
  }

  get current() { return this.state ? this.state.current : 0; }

  brush() {
    const n = (id) => Number($(id).value);
    return {
      size: n('size'), alpha: n('alpha'), density: n('density'), softness: n('softness'),
      grit: n('grit'), gritSize: n('grit-size'), color: $('color').value,
      colorVary: n('color-vary'), lumVary: n('lum-vary'), mixMode: n('mix-mode'),
      mixAmount: n('mix-amount'), spacing: n('spacing'), pressure: $('pressure').value,
      eraser: $('eraser').checked, glaze: $('glaze').checked,
      banks: [0, 1, 2, 3].map((i) => $(`bank-${i}`).value),
    };
  }

  // Swaps the selected layer with its neighbour above (+1) or below (-1); the background stays.
  move(direction) {
    const slots = this.state.layers.map((l) => l.slot).filter((s) => s > 1);
    const i = slots.indexOf(this.current);
    const j = i + direction;
    if (i < 0 || j < 0 || j >= slots.length) return;
    this.actions.layer('swap', { a: slots[i], b: slots[j] });
  }

  update(state) {
    this.state = state;
    const list = $('layer-list');
    const rows = [...state.layers].reverse().map((layer) => {
      const li = document.createElement('li');
      li.dataset.slot = layer.slot;
      if (layer.slot === state.current) li.classList.add('current');
      // A check box that sets one layer option without selecting the row.
      const option = (key, title, className) => {
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.checked = layer[key];
        box.title = title;
        box.className = className;
        box.onclick = (e) => {
          e.stopPropagation();
          this.actions.layer('options', { slot: layer.slot, [key]: box.checked });
        };
        return box;
      };
      const visible = option('visible', 'Visible', 'visible');
      const lock = option('alphaLock', 'Alpha lock', 'alpha-lock');
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = layer.name;
      const mode = document.createElement('span');
      mode.className = 'mode';
      mode.textContent = `${layer.blend} ${layer.opacity}%`;
      li.append(visible, lock, name, mode);
      li.onclick = () => this.actions.layer('select', { slot: layer.slot });
      return li;
    });
    list.replaceChildren(...rows);
    const current = state.layers.find((l) => l.slot === state.current);
    if (current) {
      $('layer-opacity').value = current.opacity;
      $('layer-opacity').dispatchEvent(new Event('input'));
      $('layer-blend').value = current.blend;
    }
    $('layer-delete').disabled = state.current === 1;
    $('layer-merge').disabled = state.current === 1;
    $('undo').disabled = !state.canUndo;
    $('redo').disabled = !state.canRedo;
  }

  buildMenu(menu) {
    const section = $('image-menu');
    for (const entry of menu) {
      const div = document.createElement('div');
      div.className = 'menu-entry';
      const button = document.createElement('button');
      button.textContent = entry.label;
      button.id = `menu-${entry.id}`;
      if (!entry.params.length) {
        button.onclick = () => this.actions.menu({ id: entry.id });
        div.append(button);
      } else {
        const fieldset = document.createElement('fieldset');
        const legend = document.createElement('legend');
        legend.textContent = entry.label;
        fieldset.append(legend);
        const inputs = {};
        for (const p of entry.params) {
          const label = document.createElement('label');
          label.append(p.name);
          let input;
          if (p.kind === 'int') {
            input = document.createElement('input');
            input.type = 'number';
            input.min = p.min;
            input.max = p.max;
          } else {
            input = document.createElement('select');
            fillSelect(input, p.choices.map((c) => [c, c]));
            if (p.default) input.value = p.default;
          }
          input.id = `menu-${entry.id}-${p.name}`;
          inputs[p.name] = { input, kind: p.kind };
          label.append(input);
          fieldset.append(label);
        }
        this.menuInputs = this.menuInputs || {};
        this.menuInputs[entry.id] = inputs;
        button.textContent = 'Apply';
        button.onclick = () => {
          const body = { id: entry.id };
          for (const [name, { input, kind }] of Object.entries(inputs))
            body[name] = kind === 'int' ? Number(input.value) : input.value;
          this.actions.menu(body);
        };
        fieldset.append(button);
        div.append(fieldset);
      }
      section.append(div);
    }
  }

  // Fills the size fields of the menu and of "New" with the picture's size.
  showSize(width, height) {
    $('new-width').value = width;
    $('new-height').value = height;
    for (const inputs of Object.values(this.menuInputs || {})) {
      if (inputs.width) inputs.width.input.value = width;
      if (inputs.height) inputs.height.input.value = height;
    }
  }
}
