// Precompressed copies of the page's files, for servers that send them with Content-Encoding:
//   node scripts/web-compress.mjs FILE...
// writes FILE.br (brotli, best) and FILE.gz (gzip -9) beside each FILE whose copies are missing
// or older than it. Each copy is written aside and renamed into place, so a server never sends
// half of one; one that would not be smaller is not made (and an old one goes).
import fs from 'node:fs';
import zlib from 'node:zlib';

const files = process.argv.slice(2);
if (!files.length) {
  console.error('usage: node scripts/web-compress.mjs FILE...');
  process.exit(2);
}

const makers = {
  '.br': (data) => zlib.brotliCompressSync(data, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  }),
  '.gz': (data) => zlib.gzipSync(data, { level: 9 }),
};

let failed = false;
for (const file of files) {
  let st;
  try { st = fs.statSync(file); } catch (e) {
    console.error(`web-compress: ${file}: ${e.message}`);
    failed = true;
    continue;
  }
  let data = null;
  for (const [suffix, make] of Object.entries(makers)) {
    const out = file + suffix;
    try {
      if (fs.statSync(out).mtimeMs >= st.mtimeMs) continue;
    } catch { /* not made yet */ }
    data = data || fs.readFileSync(file);
    const packed = make(data);
    if (packed.length >= data.length) {
      fs.rmSync(out, { force: true });
      continue;
    }
    fs.writeFileSync(out + '.tmp', packed);
    fs.renameSync(out + '.tmp', out);
  }
}
process.exit(failed ? 1 : 0);
