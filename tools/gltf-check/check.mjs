// node check.mjs FILE.gltf...: validates each model with the Khronos glTF validator and prints
// its errors and warnings, one line each ("FILE: CODE at POINTER: message"). Exit status: 0 when
// no file has an error or a warning, 1 when one has, 2 on bad usage, 77 (a skipped test to CTest)
// when the validator is not installed (`npm ci` in this folder, which scripts/deps.sh runs).
import fs from "node:fs";
import path from "node:path";

let validator;
try {
  validator = await import("gltf-validator");
} catch {
  console.error("gltf-check: the validator is not installed; run `npm ci` in " + path.dirname(process.argv[1]));
  process.exit(77);
}
const files = process.argv.slice(2);
if (files.length === 0) {
  console.error("usage: node check.mjs FILE.gltf...");
  process.exit(2);
}
let bad = false;
for (const file of files) {
  const dir = path.dirname(file);
  let report;
  try {
    report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      uri: path.basename(file),
      maxIssues: 50,
      // Buffers beside the model only; nothing else is read.
      externalResourceFunction: (uri) =>
        new Promise((resolve, reject) => {
          const p = path.join(dir, decodeURIComponent(uri));
          if (!p.startsWith(dir + path.sep) && dir !== ".") return reject(new Error("outside the model's folder"));
          fs.readFile(p, (err, data) => (err ? reject(err) : resolve(new Uint8Array(data))));
        }),
    });
  } catch (e) {
    console.log(`${file}: cannot validate: ${e.message ?? e}`);
    bad = true;
    continue;
  }
  const issues = report.issues;
  for (const m of issues.messages) {
    if (m.severity > 1) continue;  // 0 error, 1 warning; infos and hints are fine
    console.log(`${file}: ${m.code} at ${m.pointer ?? ""}: ${m.message}`);
  }
  if (issues.numErrors > 0 || issues.numWarnings > 0) bad = true;
}
process.exit(bad ? 1 : 0);
