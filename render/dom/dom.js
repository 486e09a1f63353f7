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
                     Popup: 'popup', Sparkline: 'spark' };
  var KIND = [];
  Object.keys(T.ElementKind).forEach(function (k) { KIND[T.ElementKind[k]] = KIND_NAMES[k]; });
  var VARIANT = /^[A-Za-z0-9_-]{1,40}$/;
  var TEXTURE = /^[A-Za-z0-9_][A-Za-z0-9_\/.-]{0,120}$/;
  // A picture the game draws itself (the run's chart): an SVG image, which runs no script inside <img>.
  var DRAWN = /^data:image\/svg\+xml;base64,[A-Za-z0-9+\/]+=*$/;
  var SVG = 'http://www.w3.org/2000/svg';
  var recs = new Map();
  var layer = 0;
  var input = null;  // what the app does with taps and edits: set by the app glue
  var uid = 0;
  // Labels whose changes a screen-reader user wants to hear as they happen; nothing else is live.
  var LIVE = { CurrentDay: 1, CashAmount: 1, DebtAmount: 1, LabelAuthErrors: 1 };
  // Buttons that open and close a part beside them (a guide entry's heading and its body).
  var EXPANDS = { EntryButton: 'EntryBody' };
  // The kinds whose names and relations name() works out.
  var NAMED = { line: 1, text: 1, slider: 1, button: 1, link: 1, popup: 1 };

  // What every start runs is compiled as the script streams in, off the main thread, rather than each
  // function on its first call: the script engine compiles a function in parentheses at once, and the
  // minifier keeps the parentheses of a function handed to a call. (Frozen, as nothing here adds to them.)
  var early = Object.freeze;

  var el = early(function (tag, cls) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    return e;
  });

  // A picture file is fetched once its box comes near the screen: a list of a hundred rows would
  // otherwise fetch and decode a hundred avatars at once for the ten the player sees. Until then, as
  // while it loads, the badge made from its name stands in.
  var near = typeof IntersectionObserver === 'function' ? new IntersectionObserver(function (entries) {
    for (var i = 0; i < entries.length; i++) {
      var r = entries[i].target.__velquor;
      if (!entries[i].isIntersecting || !r) continue;
      near.unobserve(r.el);
      r.watched = false;
      r.seen = true;
      if (r.src) image(r).src = r.src;
    }
  }, { rootMargin: '100% 0px', scrollMargin: '100% 0px' }) : null;
  var picture = early(function (r, url) {
    r.src = url;
    if (!url) { if (r.img) r.img.removeAttribute('src'); }
    else if (r.seen || !near) image(r).src = url;
    else if (!r.watched) { r.watched = true; near.observe(r.el); }
  });
  // The image element comes with the first picture to show: rows far down a list have only their badge.
  function image(r) {
    if (!r.img) {
      r.img = r.el.appendChild(el('img', 'pic'));
      r.img.alt = '';
      r.img.decoding = 'async';
    }
    return r.img;
  }

  function rgba(packed) {
    packed = packed >>> 0;
    var r = packed >>> 24, g = (packed >>> 16) & 255, b = (packed >>> 8) & 255, a = packed & 255;
    return 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255).toFixed(3) + ')';
  }

  // A kind's bare element, made once and then copied: one call where a row's parts would take several.
  var bare = {};
  var copy = early(function (key, make) {
    return (bare[key] || (bare[key] = make())).cloneNode(true);
  });

  // What the page keeps of an element. The fields of a list's parts are the record's own, in one
  // shape: a list of a hundred rows is read before the script engine has optimised anything. The parts
  // of fields, tab bars and charts (input, why, bar, svg, line, dot, current, hadFocus) are rare: only
  // their kinds' records have them.
  var Rec = early(function (id, kind) {
    this.id = id; this.kind = kind; this.variant = ''; this.name = ''; this.path = '';
    this.tail = null;  // the end of path kept for the copies of the element
    this.el = null; this.box = null; this.text = null; this.img = null;
    this.src = ''; this.seen = false; this.watched = false; this.unseen = false;
    this.badge = null;  // the picture's badge as last drawn
    this.mark = uid;    // ids given out before it was made
  });

  var create = early(function (id, kind) {
    var name = KIND[kind] || 'control';
    var r = new Rec(id, name);
    var e;
    switch (name) {
      case 'button': case 'link':
        // Its caption's box comes with its first caption: a row's cover button has none.
        e = copy(name, function () { var b = el('button', 'c-' + name); b.type = 'button'; return b; });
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
      case 'label':
        // Its text straight in the box (a text node, which children placed later stay beside): a list
        // of rows is mostly labels, and every element costs.
        e = copy(name, function () { var l = el('div', 'c-label'); l.appendChild(document.createTextNode('')); return l; });
        r.text = e.firstChild;
        break;
      case 'rich':
        e = el('div', 'c-rich');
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
        e = copy(name, function () { var t = el('div', 'c-texture'); t.appendChild(el('span', 'glyph')); t.setAttribute('role', 'img'); return t; });
        r.text = e.firstChild;
        break;
      case 'spark':
        // A line over the series, scaled to the box; the game writes the same story in words beside it.
        e = el('div', 'c-spark');
        r.svg = e.appendChild(document.createElementNS(SVG, 'svg'));
        r.svg.setAttribute('viewBox', '0 0 100 40');
        r.svg.setAttribute('aria-hidden', 'true');
        r.svg.setAttribute('focusable', 'false');
        r.line = r.svg.appendChild(document.createElementNS(SVG, 'polyline'));
        r.dot = r.svg.appendChild(document.createElementNS(SVG, 'circle'));
        r.dot.setAttribute('r', '2.5');
        break;
      case 'popup':
        e = el('div', 'c-layer');
        r.box = e.appendChild(el('div', 'c-popup'));
        r.box.setAttribute('role', 'dialog'); r.box.setAttribute('aria-modal', 'true');
        // Not seen until it is shown: one built and hidden at once (a new screen's) closes nothing.
        r.unseen = true;
        born.push(r);
        soon();
        break;
      default:
        e = copy(name, function () { return el('div', 'c-' + name); });
    }
    if (!r.box) r.box = e;
    e.__velquor = r;
    r.el = e;
    recs.set(id, r);
  });

  var place = early(function (id, parent, before) {
    var r = recs.get(id), p = recs.get(parent);
    if (!r || !p) return;
    var b = before ? recs.get(before) : null;
    if (held && held.box === p.box && !r.el.parentNode && (b ? b.el.parentNode === held.frag : !held.next)) {
      held.frag.insertBefore(r.el, b ? b.el : null);
      return;
    }
    var next = b && b.el.parentNode === p.box ? b.el : null;
    if (!r.el.parentNode && p.box.isConnected && r.variant !== 'title_bar') {
      // New rows for a list on the page wait together and go in at once when the batch ends.
      release();
      held = { box: p.box, next: next, frag: document.createDocumentFragment() };
      held.frag.appendChild(r.el);
      return;
    }
    release();
    // A row taken over in its own place stays: moving an element re-inserts its whole subtree.
    if (r.el.parentNode !== p.box || r.el.nextSibling !== next) p.box.insertBefore(r.el, next);
    keepTitleBarFirst(r);
  });
  var held = null;  // new elements bound for one place on the page: its box, the element after, them
  var release = early(function () {
    if (!held) return;
    var h = held;
    held = null;
    h.box.insertBefore(h.frag, h.next && h.next.parentNode === h.box ? h.next : null);
  });

  // A quantity slider says what it picks: units, and the money they come to when the panel shows a total.
  function valueText(r) {
    var n = Number(r.input.value);
    var text = n + (n === 1 ? ' unit' : ' units');
    // The panel's sentence ends in what the quantity comes to ("Buy 12 Ditch Weed for $540").
    var box = r.el.closest('.c-popup');
    var line = box && box.querySelector(':scope > [data-name="Price"]');
    var total = line && textOf(line).match(/\$[\d,]+$/);
    if (total) text += ', ' + total[0];
    r.input.setAttribute('aria-valuetext', text);
  }

  // The title bar is drawn on top of the screen in front; it comes first in reading and tab order too.
  var keepTitleBarFirst = early(function (r) {
    var parent = r.el.parentNode;
    if (r.variant === 'title_bar' && parent && parent.firstChild !== r.el) parent.insertBefore(r.el, parent.firstChild);
  });

  // After each batch of edits (one event's), in a microtask: names and relations that need the finished
  // tree (a field's label, a dialog's title, a row's caption), and focus moved into a popup that opened
  // and given back when it closed.
  var pending = false, fresh = [], opened = [], closed = [], toggled = [], sliders = [], born = [], popupsChanged = false;
  var focusBefore = new Map();
  var soon = early(function () {
    if (!pending) { pending = true; queueMicrotask(settle); }
  });
  var idOf = early(function (e) {
    if (!e.id) e.id = 'v' + (++uid);
    return e.id;
  });
  var textOf = early(function (e) { return (e.textContent || '').replace(/\s+/g, ' ').trim(); });
  var settle = early(function () {
    pending = false;
    var made = born; born = [];
    for (var m = 0; m < made.length; m++) if (!made[m].el.hidden) made[m].unseen = false;
    var list = fresh; fresh = [];
    for (var i = 0; i < list.length; i++) if (recs.get(list[i].id) === list[i]) name(list[i]);
    var shown = opened, hidden = closed, flips = toggled;
    opened = []; closed = []; toggled = [];
    for (i = 0; i < flips.length; i++) expanded(flips[i]);
    var moved = sliders; sliders = [];
    for (i = 0; i < moved.length; i++) valueText(moved[i]);
    for (i = 0; i < hidden.length; i++) giveFocusBack(hidden[i]);
    for (i = 0; i < shown.length; i++) if (!shown[i].el.hidden) takeFocus(shown[i]);
  });
  var name = early(function (r) {
    var e = r.el, n = e.getAttribute('data-name') || '';
    if (r.kind === 'line' || r.kind === 'text' || r.kind === 'slider') {
      // A field is named by the label just before it, or before the row that holds it.
      var label = null;
      for (var at = e; at && at !== document.body && !label; at = at.parentNode) {
        var prev = at.previousElementSibling;
        if (prev && prev.matches('.c-label') && textOf(prev)) label = prev;
        if (at.parentNode && !at.parentNode.matches('.c-hbox')) break;
      }
      if (label) r.input.setAttribute('aria-labelledby', idOf(label));
      else if (!r.input.placeholder) r.input.setAttribute('aria-label', n.replace(/(LineEdit|TextEdit|Slider)$/, '').replace(/([a-z])([A-Z])/g, '$1 $2'));
    } else if ((r.kind === 'button' || r.kind === 'link') && !textOf(e)) {
      // A caption-less button over a row (an item row's cover) is named by the row's own texts.
      var parts = [];
      for (var c = e.parentNode && e.parentNode.firstElementChild; c; c = c.nextElementSibling) {
        if (c !== e && !c.matches('button, .c-layer, .c-panel:empty') && textOf(c)) parts.push(idOf(c));
      }
      if (parts.length) e.setAttribute('aria-labelledby', parts.join(' '));
    }
    if (r.kind === 'popup') {
      // A dialog is labelled by its title and described by its first message.
      var title = r.box.querySelector(':scope > .v-title, :scope > .c-label, :scope .v-title');
      if (title) r.box.setAttribute('aria-labelledby', idOf(title));
      var body = [].filter.call(r.box.querySelectorAll(':scope > .c-label, :scope > .c-rich'), function (l) { return l !== title; })[0];
      if (body) r.box.setAttribute('aria-describedby', idOf(body));
      r.box.tabIndex = -1;
    }
    if (EXPANDS[n]) expanded(r);
  });
  function expanded(r) {
    var e = r.el, n = e.getAttribute('data-name') || '';
    var button = EXPANDS[n] ? e : null;
    if (!button) {
      for (var k in EXPANDS) if (EXPANDS[k] === n && e.parentNode) button = e.parentNode.querySelector(':scope > [data-name="' + k + '"]');
    }
    if (!button) return;
    var part = button.parentNode && button.parentNode.querySelector(':scope > [data-name="' + EXPANDS[button.getAttribute('data-name')] + '"]');
    if (!part) return;
    button.setAttribute('aria-expanded', part.hidden ? 'false' : 'true');
    button.setAttribute('aria-controls', idOf(part));
  }
  function topLayer() {
    var best = null, z = -1;
    var layers = document.querySelectorAll('.c-layer');
    for (var i = 0; i < layers.length; i++) {
      var l = layers[i];
      if (l.hidden || l.closest('[hidden]')) continue;
      var lz = Number(l.style.zIndex || 0);
      if (lz > z) { z = lz; best = l; }
    }
    return best;
  }
  function takeFocus(r) {
    if (r.el.closest('[hidden]')) return;
    if (!r.box.hasAttribute('aria-labelledby')) name(r);
    var was = document.activeElement;
    if (was && !r.el.contains(was)) focusBefore.set(r.id, was);
    r.box.focus({ preventScroll: true });
  }
  function giveFocusBack(r) {
    var back = focusBefore.get(r.id);
    focusBefore.delete(r.id);
    var now = document.activeElement;
    if (now && now !== document.body && !r.el.contains(now)) return;
    var top = topLayer();
    if (back && back.isConnected && !back.closest('[hidden]') && (!top || top.contains(back))) back.focus({ preventScroll: true });
    else if (top) top.firstElementChild.focus({ preventScroll: true });
  }
  function focusables(root) {
    return [].filter.call(root.querySelectorAll('button, input, textarea, [tabindex="0"]'), function (e) {
      return !e.disabled && !e.closest('[hidden]') && e.getClientRects().length > 0 && e.tabIndex >= 0;
    });
  }

  function forget(r) {
    recs.delete(r.id);
    if (r.watched) near.unobserve(r.el);
  }
  function drop(r) {
    forget(r);
    var inner = r.box.querySelectorAll('*');
    for (var i = 0; i < inner.length; i++) if (inner[i].__velquor) forget(inner[i].__velquor);
  }

  function remove(id) {
    var r = recs.get(id);
    if (!r) return;
    release();
    r.el.remove();
    drop(r);
  }

  // A removed row's element taken over by a new row of the same make: its names and relations are
  // worked out again once the new texts are in.
  function rekey(from, to) {
    var r = recs.get(from);
    if (!r) return;
    recs.delete(from);
    r.id = to;
    recs.set(to, r);
    fresh.push(r);
    soon();
  }

  // A copy of a built element and everything in it (the next row of a list of one make), made off the
  // page: one call where a row's elements, names and classes would take dozens. ops[at..] holds count
  // pairs of a source element's id and the id its copy stands for; each copy's path is `path` followed
  // by what its source's path has after the source top's.
  var copyOf = early(function (from, path, ops, at, count) {
    var s = recs.get(from);
    if (!s) return;
    var top = s.el.cloneNode(true);
    // The copies in the order of their sources on the page, which is the order of the pairs for a
    // source just built; else matched element by element.
    var twins = [];
    twin(s.el, top, twins);
    var inOrder = twins.length === 2 * count;
    for (var j = 0; inOrder && j < count; j++) inOrder = twins[2 * j].id === ops[at + 2 * j];
    var byEl = null;
    if (!inOrder) {
      byEl = new Map();
      for (j = 0; j < twins.length; j += 2) byEl.set(twins[j].el, twins[j + 1]);
    }
    // The copy's ids and the relations that name them are its own, worked out again below or once its
    // texts are in. None was given out since the source was made: it has none.
    if (s.mark !== uid) {
      var tied = top.querySelectorAll('[id], [aria-labelledby], [aria-describedby], [aria-controls]');
      for (var t = -1; t < tied.length; t++) {
        var e = t < 0 ? top : tied[t];
        e.removeAttribute('id');
        e.removeAttribute('aria-labelledby');
        e.removeAttribute('aria-describedby');
        e.removeAttribute('aria-controls');
      }
    }
    var base = s.path.length;
    for (var k = 0; k < count; k++, at += 2) {
      var sr = inOrder ? twins[2 * k] : recs.get(ops[at]), el = inOrder ? twins[2 * k + 1] : sr && byEl.get(sr.el);
      if (!el) continue;
      var r = new Rec(ops[at + 1], sr.kind);
      // Each part's path after its top's is the same in every copy of a row: cut once, then shared.
      var tail = sr.tail !== null && sr.path.length - sr.tail.length === base ? sr.tail : sr.path.slice(base);
      r.variant = sr.variant; r.name = sr.name; r.path = path + tail; r.tail = tail;
      r.el = el; r.box = el; r.badge = sr.badge;
      if (sr.text) r.text = inner(sr.text, sr.el, el);
      if (sr.kind === 'texture') {
        // A picture is fetched once its copy nears the screen, as any other; a drawn one is in the copy.
        var img = sr.img && inner(sr.img, sr.el, el);
        if (img && sr.src && DRAWN.test(sr.src)) { r.img = img; r.src = sr.src; }
        else if (img) { img.remove(); el.classList.remove('has-image'); }
      }
      el.__velquor = r;
      el.setAttribute('data-path', r.path);
      recs.set(r.id, r);
      if (sr.kind === 'texture' && !r.img && sr.src) picture(r, sr.src);
      if (sr.why) {
        r.why = inner(sr.why, sr.el, el);
        idOf(r.why);
        describeWhy(r);
      }
      if (NAMED[r.kind] || EXPANDS[r.name]) { fresh.push(r); soon(); }
    }
  });
  var twin = early(function (a, b, out) {
    if (a.__velquor) out.push(a.__velquor, b);
    for (var x = a.firstElementChild, y = b.firstElementChild; x; x = x.nextElementSibling, y = y.nextElementSibling) twin(x, y, out);
  });
  // The node in `to` where `n` is in `from`: an element's own parts (its text, badge, picture) are its
  // children.
  var inner = early(function (n, from, to) {
    for (var a = from.firstChild, b = to.firstChild; a && a !== n; a = a.nextSibling, b = b.nextSibling);
    return a ? b : null;
  });

  var setText = early(function (id, what, value) {
    var r = recs.get(id);
    if (!r) return;
    switch (what) {
      case TEXT.Caption:  // caption, or a field's text
        if (r.kind === 'check') r.text.textContent = value;
        else if (r.input) { if (r.input.value !== value) r.input.value = value; }
        else if (r.text) r.text.textContent = value;
        else if (value && (r.kind === 'button' || r.kind === 'link')) {
          r.text = r.el.insertBefore(el('span', 't'), r.el.firstChild);
          r.text.textContent = value;
        }
        break;
      case TEXT.Placeholder: if (r.input) r.input.placeholder = value; break;
      case TEXT.Variant:
        if (r.variant) r.el.classList.remove('v-' + r.variant);
        r.variant = VARIANT.test(value) ? value : '';
        if (r.variant) r.el.classList.add('v-' + r.variant);
        release();
        keepTitleBarFirst(r);
        break;
      case TEXT.Texture:
        if (r.kind === 'texture' && DRAWN.test(value)) {
          r.text.textContent = '';
          r.el.classList.remove('is-empty');
          r.el.classList.add('has-image');
          r.el.setAttribute('role', 'img');
          r.el.setAttribute('aria-label', 'Chart of the run');
          r.badge = null;
          r.src = value;
          image(r).src = value;
        } else if (r.kind === 'texture') {
          // Only what differs from the badge drawn before (a copied row's is its source's).
          var b = badge(value), stem = b.stem, was = r.badge;
          if (!was || was.letters !== b.letters) r.text.textContent = b.letters;
          if (!was || was.hue !== b.hue) r.el.style.setProperty('--hue', b.hue);
          if (!was || was.stem !== stem) {
            r.el.setAttribute('aria-label', stem);
            r.el.classList.toggle('is-empty', !stem);
          }
          r.badge = b;
          if (r.img) r.el.classList.remove('has-image');
          picture(r, stem && value.indexOf('..') < 0 ? value : '');
        }
        break;
      case TEXT.Name:
        r.name = value;
        r.el.setAttribute('data-name', value);
        if (LIVE[value]) { r.el.setAttribute('aria-live', 'polite'); r.el.setAttribute('aria-atomic', 'true'); }
        if (r.kind === 'line' && /e-?mail/i.test(value)) {
          r.input.type = 'email';
          r.input.autocomplete = 'email';
          r.input.inputMode = 'email';
        }
        // Only what name() has work for waits for the finished tree.
        if (NAMED[r.kind] || EXPANDS[value]) { fresh.push(r); soon(); }
        break;
      case TEXT.Path: r.path = value; r.tail = null; r.el.setAttribute('data-path', value); break;
      case TEXT.Reason:
        if (r.kind !== 'button' && r.kind !== 'link' && r.kind !== 'check') break;
        if (!r.why && value) {
          // Shown in the button under its caption; read as the button's description, not its name.
          r.why = r.el.appendChild(el('span', 'why'));
          r.why.setAttribute('aria-hidden', 'true');
          idOf(r.why);
        }
        if (r.why) r.why.textContent = value;
        describeWhy(r);
        break;
      case TEXT.Points:
        if (r.kind === 'spark') drawSpark(r, value);
        break;
    }
  });

  // A picture's badge, from its file name: worked out once per picture (a list shows a dozen avatars
  // over a hundred rows).
  var badges = new Map();
  var badge = early(function (value) {
    var b = badges.get(value);
    if (b) return b;
    var stem = TEXTURE.test(value) ? value.replace(/^.*\//, '').replace(/\.[A-Za-z0-9]+$/, '') : '';
    var caps = stem.match(/[A-Z0-9]/g) || [];
    var hue = 0;
    for (var i = 0; i < stem.length; i++) hue = (hue * 31 + stem.charCodeAt(i)) % 360;
    b = { stem: stem, letters: (caps.length ? caps.slice(0, 2).join('') : stem.slice(0, 2)).toUpperCase(), hue: String(hue) };
    if (badges.size >= 256) badges.clear();
    badges.set(value, b);
    return b;
  });

  function describeWhy(r) {
    var on = !!(r.why && r.why.textContent && (r.input ? r.input.disabled : r.el.disabled));
    r.el.classList.toggle('has-why', on);
    if (r.why) r.why.hidden = !on;
    if (on) r.el.setAttribute('aria-describedby', r.why.id);
    else r.el.removeAttribute('aria-describedby');
  }

  // The series as a polyline across the box, highest at the top; one value is a dot alone.
  function drawSpark(r, value) {
    var v = value ? value.split(' ').map(Number).filter(function (n) { return isFinite(n); }) : [];
    var lo = Math.min.apply(null, v), hi = Math.max.apply(null, v);
    var pts = v.map(function (n, i) {
      var x = v.length > 1 ? 3 + 94 * i / (v.length - 1) : 50;
      var y = hi > lo ? 36 - 32 * (n - lo) / (hi - lo) : 20;
      return x.toFixed(2) + ',' + y.toFixed(2);
    });
    r.line.setAttribute('points', pts.join(' '));
    if (pts.length) {
      var last = pts[pts.length - 1].split(',');
      r.dot.setAttribute('cx', last[0]); r.dot.setAttribute('cy', last[1]);
    }
    r.dot.style.display = pts.length ? '' : 'none';
    r.el.classList.toggle('is-empty', !pts.length);
  }

  var setFlag = early(function (id, what, on) {
    var r = recs.get(id);
    if (!r) return;
    switch (what) {
      case FLAG.Hidden:
        if (r.el.hidden === on) break;
        r.el.hidden = on;
        if (r.kind === 'popup') {
          if (!on) r.el.style.zIndex = String(100 + (++layer));
          (on ? closed : opened).push(r);
          if (!on) r.unseen = false;
          if (!r.unseen) popupsChanged = true;
        }
        toggled.push(r);
        soon();
        break;
      case FLAG.Disabled:
        if (r.kind === 'line' || r.kind === 'text') r.input.readOnly = on;
        else if (r.input) r.input.disabled = on;
        else r.el.disabled = on;
        r.el.classList.toggle('is-disabled', on);
        if (r.why) describeWhy(r);
        break;
      case FLAG.Checked: if (r.input) r.input.checked = on; break;
      case FLAG.Secret:
        if (r.kind === 'line') {
          var email = /e-?mail/i.test(r.el.getAttribute('data-name') || '');
          r.input.type = on ? 'password' : email ? 'email' : 'text';
          if (on) r.input.autocomplete = /confirm/i.test(r.el.getAttribute('data-name') || '') ? 'new-password' : 'current-password';
        }
        break;
    }
  });

  var setNumber = early(function (id, what, value) {
    var r = recs.get(id);
    if (!r) return;
    var v = String(value);
    switch (what) {
      case NUMBER.Min: r.input.min = v; break;
      case NUMBER.Max: r.input.max = v; break;
      case NUMBER.Value: r.input.value = v; if (r.kind === 'slider') { sliders.push(r); soon(); } break;
      case NUMBER.Scroll: r.el.scrollTop = value; break;
      case NUMBER.Columns: r.el.style.gridTemplateColumns = 'repeat(' + Math.max(1, Math.floor(value)) + ', minmax(0, 1fr))'; break;
      case NUMBER.MaxLength: if (value > 0) r.input.maxLength = value; else r.input.removeAttribute('maxlength'); break;
    }
  });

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
    release();
    r.hadFocus = r.bar.contains(document.activeElement);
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
    b.tabIndex = index === r.current ? 0 : -1;
    b.__tab = index;
    idOf(b);
    var panel = r.box.children[index];
    if (panel) {
      panel.setAttribute('role', 'tabpanel');
      panel.setAttribute('aria-labelledby', b.id);
      b.setAttribute('aria-controls', idOf(panel));
    }
    if (index === r.current && r.hadFocus) b.focus({ preventScroll: true });
  }

  function owner(target) {
    for (var e = target; e; e = e.parentNode) if (e.__velquor) return e.__velquor;
    return null;
  }

  var init = early(function (containerId) {
    var root = document.getElementById(containerId);
    var top = new Rec(0, 'root');
    top.el = top.box = root;
    recs.set(0, top);
    // A double tap's second tap lands where the first one's popup was (or where the next one opens):
    // after a tap that opened or closed a popup, a tap at the same spot straight after is swallowed.
    var guard = null;
    root.addEventListener('click', function (ev) {
      if (!input) return;
      if (guard && ev.detail > 0 && ev.timeStamp - guard.t < 350 && Math.abs(ev.clientX - guard.x) < 40 && Math.abs(ev.clientY - guard.y) < 40) {
        guard = null;
        ev.preventDefault();
        ev.stopPropagation();
        return;
      }
      guard = null;
      popupsChanged = false;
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
        if (popupsChanged && ev.detail > 0) guard = { t: ev.timeStamp, x: ev.clientX, y: ev.clientY };
      }
    });
    // A picture that loaded shows instead of its badge (one listener for all: a list has a hundred).
    function loaded(ev) {
      var r = ev.target.parentNode && ev.target.parentNode.__velquor;
      if (r && r.img === ev.target) r.el.classList.toggle('has-image', ev.type === 'load');
    }
    root.addEventListener('load', loaded, true);
    root.addEventListener('error', loaded, true);
    // Typing between two taps makes them two taps, not a double one.
    root.addEventListener('keydown', function () { guard = null; }, true);
    root.addEventListener('input', function () { guard = null; }, true);
    root.addEventListener('change', function (ev) {
      var r = owner(ev.target);
      if (input && r && r.kind === 'check') input.toggle(r.id);
    });
    root.addEventListener('input', function (ev) {
      var r = owner(ev.target);
      if (!input || !r) return;
      if (r.kind === 'slider') { input.slide(r.id, Number(r.input.value)); valueText(r); }
      else if (r.kind === 'line' || r.kind === 'text') input.type(r.id, r.input.value);
    });
    root.addEventListener('keydown', function (ev) {
      var r = owner(ev.target);
      if (input && r && r.kind === 'line' && ev.key === 'Enter') { ev.preventDefault(); input.enter(r.id); }
      var tabButton = ev.target.closest && ev.target.closest('.c-tab');
      if (input && tabButton) {
        var all = tabButton.parentNode.children, i = tabButton.__tab, to = -1;
        if (ev.key === 'ArrowRight') to = (i + 1) % all.length;
        else if (ev.key === 'ArrowLeft') to = (i + all.length - 1) % all.length;
        else if (ev.key === 'Home') to = 0;
        else if (ev.key === 'End') to = all.length - 1;
        if (to >= 0) {
          ev.preventDefault();
          var tabs = owner(tabButton.parentNode);
          all[to].focus();
          if (tabs) input.tab(tabs.id, to);
        }
      }
    });
    // Tab and Shift+Tab stay inside the popup in front.
    document.addEventListener('keydown', function (ev) {
      if (ev.key !== 'Tab') return;
      var top = topLayer();
      if (!top) return;
      var list = focusables(top);
      if (!list.length) { ev.preventDefault(); return; }
      var at = list.indexOf(document.activeElement);
      if (ev.shiftKey && at <= 0) { ev.preventDefault(); list[list.length - 1].focus(); }
      else if (!ev.shiftKey && (at < 0 || at === list.length - 1)) { ev.preventDefault(); list[0].focus(); }
    });
    root.addEventListener('focusout', function (ev) {
      var r = owner(ev.target);
      if (input && r && (r.kind === 'line' || r.kind === 'text')) input.blur(r.id);
    });
  });

  // One update's edits at once, as BrowserSink.cpp queued them: an op code and an id, then the op's
  // numbers; a text is an offset and a length that str turns into the text.
  var OP_CREATE = 0, OP_PLACE = 1, OP_REMOVE = 2, OP_TEXT = 3, OP_FLAG = 4, OP_NUMBER = 5, OP_SPANS = 6, OP_STYLE = 7,
      OP_TABS = 8, OP_REKEY = 9, OP_COPY = 10;
  var apply = early(function (ops, str) {
    var n = ops.length, i = 0, k, count;
    while (i < n) {
      var op = ops[i], id = ops[i + 1];
      i += 2;
      switch (op) {
        case OP_CREATE: create(id, ops[i]); i += 1; break;
        case OP_PLACE: place(id, ops[i], ops[i + 1]); i += 2; break;
        case OP_REMOVE: remove(id); break;
        case OP_REKEY: rekey(id, ops[i]); i += 1; break;
        case OP_COPY: copyOf(id, str(ops[i], ops[i + 1]), ops, i + 3, ops[i + 2]); i += 3 + 2 * ops[i + 2]; break;
        case OP_TEXT: setText(id, ops[i], str(ops[i + 1], ops[i + 2])); i += 3; break;
        case OP_FLAG: setFlag(id, ops[i], ops[i + 1] !== 0); i += 2; break;
        case OP_NUMBER: setNumber(id, ops[i], ops[i + 1]); i += 2; break;
        case OP_SPANS:
          spansBegin(id);
          for (k = 0, count = ops[i++]; k < count; k++, i += 4) {
            var c = ops[i + 3] >>> 0;
            span(id, str(ops[i], ops[i + 1]), ops[i + 2] ? [c >>> 24, (c >>> 16) & 255, (c >>> 8) & 255, c & 255] : null);
          }
          break;
        case OP_STYLE:
          setStyle(id, ops[i] ? ops[i + 1] >>> 0 : null, ops[i + 2] ? ops[i + 3] >>> 0 : null, ops[i + 4] ? ops[i + 5] >>> 0 : null,
                   ops[i + 6], ops[i + 7]);
          i += 8;
          break;
        case OP_TABS:
          tabsBegin(id, ops[i]);
          for (k = 0, count = ops[i + 1], i += 2; k < count; k++, i += 2) tab(id, str(ops[i], ops[i + 1]));
          break;
        default: i = n;  // not an edit this page knows: the rest cannot be read
      }
    }
    release();
  });

  // An update's texts as one piece, without the loader's byte-by-byte search for a NUL first: a hundred
  // rows' paths are a long text. Bytewise: one character a byte (the bytes of plain ASCII as they are).
  var decoder = new TextDecoder(), byByte = new TextDecoder('x-user-defined');
  var decode = early(function (bytes, bytewise) { return (bytewise ? byByte : decoder).decode(bytes); });

  return {
    init: init, apply: apply, decode: decode, create: create, place: function (id, parent, before) { place(id, parent, before); release(); }, remove: remove, rekey: rekey, copy: copyOf, setText: setText, setFlag: setFlag,
    setNumber: setNumber, spansBegin: spansBegin, span: span, setStyle: setStyle, tabsBegin: tabsBegin, tab: tab,
    setInput: function (handler) { input = handler; },
    count: function () { return recs.size - 1; },
  };
})();
if (typeof window !== 'undefined') window.VelquorDom = VelquorDom;
