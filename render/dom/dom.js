// The page side of the DOM renderer: one element per control, created, placed and edited on request of
// the C++ mirror (BrowserSink.cpp), and the page's input handed back to the game. Texts only ever go in
// through textContent or value; colours arrive as numbers and are written as rgba() of those numbers.
var VelquorDom = (function () {
  'use strict';
  // The numbers come from the C++ enums (dom_tables.js, generated at build time); the names are the page's.
  var T = VelquorDomTables, TEXT = T.Text, FLAG = T.Flag, NUMBER = T.Number;
  var KIND_NAMES = { Node: 'node', Control: 'control', Label: 'label', RichText: 'rich', Button: 'button', LinkButton: 'link',
                     CheckBox: 'check', Slider: 'slider', LineEdit: 'line', TextEdit: 'text', VBox: 'vbox', HBox: 'hbox',
                     Grid: 'grid', Center: 'center', Scroll: 'scroll', Tabs: 'tabs', Panel: 'panel', Texture: 'texture',
                     Popup: 'popup' };
  var KIND = [];
  Object.keys(T.ElementKind).forEach(function (k) { KIND[T.ElementKind[k]] = KIND_NAMES[k]; });
  var VARIANT = /^[A-Za-z0-9_-]{1,40}$/;
  var TEXTURE = /^[A-Za-z0-9_][A-Za-z0-9_\/.-]{0,120}$/;
  var recs = new Map();
  var layer = 0;
  var input = null;  // what the app does with taps and edits: set by the app glue

  function el(tag, cls) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    return e;
  }

  function rgba(packed) {
    packed = packed >>> 0;
    var r = packed >>> 24, g = (packed >>> 16) & 255, b = (packed >>> 8) & 255, a = packed & 255;
    return 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255).toFixed(3) + ')';
  }

  function create(id, kind) {
    var name = KIND[kind] || 'control';
    var r = { id: id, kind: name, variant: '' };
    var e;
    switch (name) {
      case 'button': case 'link':
        e = el('button', 'c-' + name); e.type = 'button';
        r.text = e.appendChild(el('span', 't'));
        break;
      case 'check':
        e = el('label', 'c-check');
        r.input = e.appendChild(el('input')); r.input.type = 'checkbox';
        r.text = e.appendChild(el('span', 't'));
        break;
      case 'slider':
        e = el('div', 'c-slider');
        r.input = e.appendChild(el('input')); r.input.type = 'range';
        r.input.min = '0'; r.input.max = '100'; r.input.step = '1'; r.input.value = '0';
        break;
      case 'line':
        e = el('div', 'c-line');
        r.input = e.appendChild(el('input')); r.input.type = 'text';
        r.input.autocomplete = 'off'; r.input.spellcheck = false;
        break;
      case 'text':
        e = el('div', 'c-text');
        r.input = e.appendChild(el('textarea'));
        break;
      case 'label': case 'rich':
        e = el('div', 'c-' + name);
        r.text = e.appendChild(el('span', 't'));
        break;
      case 'tabs':
        e = el('div', 'c-tabs');
        r.bar = e.appendChild(el('div', 'c-tabbar')); r.bar.setAttribute('role', 'tablist');
        r.box = e.appendChild(el('div', 'c-tabbody'));
        break;
      case 'texture':
        // The image is a file of the site; until it loads (or if it is missing) a badge made from its
        // name stands in.
        e = el('div', 'c-texture');
        r.text = e.appendChild(el('span', 'glyph'));
        r.img = e.appendChild(el('img', 'pic'));
        r.img.alt = '';
        r.img.decoding = 'async';
        r.img.addEventListener('load', function () { e.classList.add('has-image'); });
        r.img.addEventListener('error', function () { e.classList.remove('has-image'); });
        e.setAttribute('role', 'img');
        break;
      case 'popup':
        e = el('div', 'c-layer');
        r.box = e.appendChild(el('div', 'c-popup'));
        r.box.setAttribute('role', 'dialog'); r.box.setAttribute('aria-modal', 'true');
        break;
      default:
        e = el('div', 'c-' + name);
    }
    if (!r.box) r.box = e;
    e.__velquor = r;
    r.el = e;
    recs.set(id, r);
  }

  function place(id, parent, before) {
    var r = recs.get(id), p = recs.get(parent);
    if (!r || !p) return;
    var b = before ? recs.get(before) : null;
    p.box.insertBefore(r.el, b && b.el.parentNode === p.box ? b.el : null);
  }

  function drop(r) {
    recs.delete(r.id);
    var inner = r.box.querySelectorAll('*');
    for (var i = 0; i < inner.length; i++) if (inner[i].__velquor) recs.delete(inner[i].__velquor.id);
  }

  function remove(id) {
    var r = recs.get(id);
    if (!r) return;
    r.el.remove();
    drop(r);
  }

  function setText(id, what, value) {
    var r = recs.get(id);
    if (!r) return;
    switch (what) {
      case TEXT.Caption:  // caption, or a field's text
        if (r.input) { if (r.input.value !== value) r.input.value = value; }
        else if (r.text) r.text.textContent = value;
        break;
      case TEXT.Placeholder: if (r.input) r.input.placeholder = value; break;
      case TEXT.Variant:
        if (r.variant) r.el.classList.remove('v-' + r.variant);
        r.variant = VARIANT.test(value) ? value : '';
        if (r.variant) r.el.classList.add('v-' + r.variant);
        break;
      case TEXT.Texture:
        if (r.kind === 'texture') {
          var stem = TEXTURE.test(value) ? value.replace(/^.*\//, '').replace(/\.[A-Za-z0-9]+$/, '') : '';
          var caps = stem.match(/[A-Z0-9]/g) || [];
          r.text.textContent = (caps.length ? caps.slice(0, 2).join('') : stem.slice(0, 2)).toUpperCase();
          var hue = 0;
          for (var i = 0; i < stem.length; i++) hue = (hue * 31 + stem.charCodeAt(i)) % 360;
          r.el.style.setProperty('--hue', String(hue));
          r.el.setAttribute('aria-label', stem);
          r.el.classList.toggle('is-empty', !stem);
          r.el.classList.remove('has-image');
          if (stem && value.indexOf('..') < 0) r.img.src = value;
          else r.img.removeAttribute('src');
        }
        break;
      case TEXT.Name: r.el.setAttribute('data-name', value); break;
      case TEXT.Path: r.el.setAttribute('data-path', value); break;
    }
  }

  function setFlag(id, what, on) {
    var r = recs.get(id);
    if (!r) return;
    switch (what) {
      case FLAG.Hidden:
        r.el.hidden = on;
        if (!on && r.kind === 'popup') r.el.style.zIndex = String(100 + (++layer));
        break;
      case FLAG.Disabled:
        if (r.kind === 'line' || r.kind === 'text') r.input.readOnly = on;
        else if (r.input) r.input.disabled = on;
        else r.el.disabled = on;
        r.el.classList.toggle('is-disabled', on);
        break;
      case FLAG.Checked: if (r.input) r.input.checked = on; break;
      case FLAG.Secret: if (r.kind === 'line') r.input.type = on ? 'password' : 'text'; break;
    }
  }

  function setNumber(id, what, value) {
    var r = recs.get(id);
    if (!r) return;
    var v = String(value);
    switch (what) {
      case NUMBER.Min: r.input.min = v; break;
      case NUMBER.Max: r.input.max = v; break;
      case NUMBER.Value: r.input.value = v; break;
      case NUMBER.Scroll: r.el.scrollTop = value; break;
      case NUMBER.Columns: r.el.style.gridTemplateColumns = 'repeat(' + Math.max(1, Math.floor(value)) + ', minmax(0, 1fr))'; break;
      case NUMBER.MaxLength: if (value > 0) r.input.maxLength = value; else r.input.removeAttribute('maxlength'); break;
    }
  }

  function spansBegin(id) {
    var r = recs.get(id);
    if (r && r.text) r.text.textContent = '';
  }

  function span(id, text, color) {
    var r = recs.get(id);
    if (!r || !r.text) return;
    var s = r.text.appendChild(el('span'));
    s.textContent = text;
    if (color) s.style.color = 'rgba(' + (color[0] & 255) + ',' + (color[1] & 255) + ',' + (color[2] & 255) + ',' +
                               ((color[3] & 255) / 255).toFixed(3) + ')';
  }

  function setStyle(id, font, bg, border, width, radius) {
    var r = recs.get(id);
    if (!r) return;
    var s = r.el.style;
    s.color = font !== null ? rgba(font) : '';
    s.backgroundColor = bg !== null ? rgba(bg) : '';
    if (border !== null && width > 0) { s.border = Math.min(width, 16) + 'px solid ' + rgba(border); }
    else s.border = '';
    s.borderRadius = radius > 0 ? Math.min(radius, 64) + 'px' : '';
    // A styled border asks for the accent of its colour on the focus ring and the pressed state too.
    if (border !== null) s.setProperty('--accent', rgba(border)); else s.removeProperty('--accent');
  }

  function tabsBegin(id, current) {
    var r = recs.get(id);
    if (!r || !r.bar) return;
    r.bar.textContent = '';
    r.current = current;
  }

  function tab(id, title) {
    var r = recs.get(id);
    if (!r || !r.bar) return;
    var b = r.bar.appendChild(el('button', 'c-tab'));
    var index = r.bar.children.length - 1;
    b.type = 'button';
    b.textContent = title;
    b.setAttribute('role', 'tab');
    b.setAttribute('aria-selected', index === r.current ? 'true' : 'false');
    b.__tab = index;
  }

  function owner(target) {
    for (var e = target; e; e = e.parentNode) if (e.__velquor) return e.__velquor;
    return null;
  }

  function init(containerId) {
    var root = document.getElementById(containerId);
    recs.set(0, { id: 0, el: root, box: root, kind: 'root' });
    root.addEventListener('click', function (ev) {
      if (!input) return;
      var t = ev.target;
      var tabButton = t.closest && t.closest('.c-tab');
      if (tabButton) {
        var tabs = owner(tabButton.parentNode);
        if (tabs) input.tab(tabs.id, tabButton.__tab);
        return;
      }
      var r = owner(t);
      if (!r) return;
      if (r.kind === 'button' || r.kind === 'link') {
        // The row a button sits in may be a button too: the tap is the innermost one's only.
        ev.stopPropagation();
        input.tap(r.id);
      }
    });
    root.addEventListener('change', function (ev) {
      var r = owner(ev.target);
      if (input && r && r.kind === 'check') input.toggle(r.id);
    });
    root.addEventListener('input', function (ev) {
      var r = owner(ev.target);
      if (!input || !r) return;
      if (r.kind === 'slider') input.slide(r.id, Number(r.input.value));
      else if (r.kind === 'line' || r.kind === 'text') input.type(r.id, r.input.value);
    });
    root.addEventListener('keydown', function (ev) {
      var r = owner(ev.target);
      if (input && r && r.kind === 'line' && ev.key === 'Enter') { ev.preventDefault(); input.enter(r.id); }
    });
    root.addEventListener('focusout', function (ev) {
      var r = owner(ev.target);
      if (input && r && (r.kind === 'line' || r.kind === 'text')) input.blur(r.id);
    });
  }

  return {
    init: init, create: create, place: place, remove: remove, setText: setText, setFlag: setFlag,
    setNumber: setNumber, spansBegin: spansBegin, span: span, setStyle: setStyle, tabsBegin: tabsBegin, tab: tab,
    setInput: function (handler) { input = handler; },
    count: function () { return recs.size - 1; },
  };
})();
if (typeof window !== 'undefined') window.VelquorDom = VelquorDom;
