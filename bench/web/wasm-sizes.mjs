// Where a wasm's bytes are: function body sizes from the code section, named from the name section
// (link with --profiling-funcs to keep it), plus the size of each section. --origins adds the bodies
// grouped by where their code comes from (the game, the engine, libc++ pieces, nlohmann, printf...),
// each with what gzip -9 of the code section would lose without it.
//   node bench/web/wasm-sizes.mjs velquor.wasm [--top N] [--grep TEXT] [--groups] [--origins]
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';

const args = process.argv.slice(2);
const file = args.find(a => !a.startsWith('--') && !/^\d+$/.test(a));
const opt = (n, d) => { const i = args.indexOf(n); return i >= 0 ? args[i + 1] : d; };
const top = Number(opt('--top', 40));
const grep = opt('--grep', null);
if (!file) { console.error('usage: wasm-sizes.mjs FILE.wasm [--top N] [--grep TEXT]'); process.exit(2); }

const b = readFileSync(file);
let p = 8;
const leb = () => { let r = 0, s = 0, x; do { x = b[p++]; r += (x & 0x7f) * 2 ** s; s += 7; } while (x & 0x80); return r; };
const str = () => { const n = leb(); const t = b.toString('utf8', p, p + n); p += n; return t; };
let imported = 0;
const bodies = [];
const code = [];
const names = new Map();
const sections = [];
while (p < b.length) {
  const id = b[p++];
  const size = leb();
  const end = p + size;
  let label = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global', 'export', 'start', 'element', 'code', 'data', 'datacount'][id] ?? `#${id}`;
  if (id === 2) {
    for (let n = leb(); n > 0; n--) {
      str(); str();
      const kind = b[p++];
      if (kind === 0) { leb(); imported++; }
      else if (kind === 1) { p++; const f = leb(); leb(); if (f & 1) leb(); }
      else if (kind === 2) { const f = leb(); leb(); if (f & 1) leb(); }
      else if (kind === 3) { p += 2; }
    }
  } else if (id === 10) {
    for (let n = leb(); n > 0; n--) { const s = leb(); bodies.push(s); code.push(b.subarray(p, p + s)); p += s; }
  } else if (id === 0) {
    const name = str();
    label = `custom ${name}`;
    if (name === 'name') {
      while (p < end) {
        const sub = b[p++]; const len = leb(); const subEnd = p + len;
        if (sub === 1) for (let n = leb(); n > 0; n--) { const i = leb(); names.set(i, str()); }
        p = subEnd;
      }
    }
  }
  sections.push([label, size]);
  p = end;
}

let mangled = bodies.map((s, i) => names.get(i + imported) ?? `f${i + imported}`);
let shown = mangled;
try {
  shown = execFileSync('c++filt', { input: mangled.join('\n'), maxBuffer: 1 << 28 }).toString().split('\n');
} catch { /* no c++filt: mangled names */ }
const rows = bodies.map((s, i) => [s, shown[i]]).filter(r => !grep || r[1].includes(grep));
const total = rows.reduce((t, r) => t + r[0], 0);
for (const [label, size] of sections) console.log(`${String(size).padStart(9)}  section ${label}`);
console.log(`${String(total).padStart(9)}  ${rows.length} functions${grep ? ` matching ${grep}` : ''}`);
rows.sort((x, y) => y[0] - x[0]);
for (const [s, n] of rows.slice(0, top)) console.log(`${String(s).padStart(9)}  ${n.length > 200 ? n.slice(0, 200) + '…' : n}`);
if (args.includes('--groups')) {
  // Totals by the first namespace of the function's own name (templates' arguments aside).
  const groups = new Map();
  for (const [s, n] of rows) {
    let base = n.replace(/^(void|bool|int|unsigned|long|char|double|float|auto|std::__2::[a-z_]+<[^ ]*>|[\w:]+\*?&?)\s+(?=[\w:~]+[<(])/, '');
    let depth = 0, key = '';
    for (const c of base) {
      if (c === '<' || c === '(') depth++;
      else if (c === '>' || c === ')') depth--;
      else if (depth === 0) key += c;
      if (depth === 0 && c === '(') break;
    }
    const parts = key.split('::').filter(Boolean);
    const g = parts[0] === 'std' ? parts.slice(0, 3).join('::') : parts.length > 1 ? parts.slice(0, 2).join('::') : '(C) ' + (parts[0] || n);
    groups.set(g, (groups.get(g) || 0) + s);
  }
  console.log('\nby name:');
  for (const [g, s] of [...groups].sort((x, y) => y[1] - x[1]).slice(0, top)) console.log(`${String(s).padStart(9)}  ${g}`);
}
if (args.includes('--origins')) {
  // First match wins; the demangled name decides.
  const ORIGINS = [
    ['printf (libc)', /^(fmt_fp|printf_core|pop_arg.*|__vfprintf_internal|__fwritex|sn_write|__overflow|v?snprintf|fmt_u|frexp|pad|getint|__towrite|wctomb|v?fi?printf)$/],
    ['nlohmann json', /nlohmann/],
    ['std::function bodies and policies', /std::__2::__function::/],
    ['signal handler thunks', /engine::Signal<.*>::(_pack|_call_plain)/],
    ['std::string', /^std::__2::basic_string|std::__2::basic_string<[^(]*>::[\w~]+\(/],
    ['std::vector', /std::__2::vector|__split_buffer/],
    ['std hash tables', /std::__2::__hash_table|unordered_map|__next_prime/],
    ['std sort and merge', /std::__2::__(sort|inplace_merge|insertion_sort|stable_sort|buffered_inplace_merge|merge_move)/],
    ['libc++ other, RTTI', /^std::|^(void|bool|int|unsigned|long|char) std::|__cxa|__dynamic_cast|__cxxabiv1|demangl/],
    ['main() (the content readers inlined)', /^main$/],
    ['web app', /^web::|^main::/],
    ['render', /render::/],
    ['platform', /platform::/],
    ['engine', /engine::/],
    ['game', /game::/],
  ];
  const gz = (parts) => gzipSync(Buffer.concat(parts), { level: 9 }).length;
  const all = gz(code);
  const groups = new Map();
  shown.forEach((n, i) => {
    const g = (ORIGINS.find(([, re]) => re.test(n)) || ['C runtime and the rest'])[0];
    if (!groups.has(g)) groups.set(g, new Set());
    groups.get(g).add(i);
  });
  console.log(`\nby origin (code gzip -9: ${all} B): functions, raw B, gzip B if removed`);
  const rows = [...groups].map(([g, set]) => [g, set.size, [...set].reduce((t, i) => t + bodies[i], 0), all - gz(code.filter((_, i) => !set.has(i)))]);
  for (const [g, n, raw, saved] of rows.sort((x, y) => y[2] - x[2])) console.log(`${String(raw).padStart(9)} ${String(saved).padStart(8)} ${String(n).padStart(5)}  ${g}`);
}
