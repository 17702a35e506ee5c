import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { Desktop } from '../testkit/desktop.js';
import { Sim } from '../testkit/sim.js';

const MAIN = new URL('../src/main.js', import.meta.url).pathname;

test('serves with a CA made once by --make-ca and loaded from its files', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'phone-sim-ca-'));
  try {
    const made = JSON.parse(execFileSync(process.execPath, [MAIN, '--make-ca', dir]));
    assert.equal(made.existing, false);
    assert.equal(fs.statSync(made.caKeyPath).mode & 0o077, 0, 'the CA key is private to its owner');
    const again = JSON.parse(execFileSync(process.execPath, [MAIN, '--make-ca', dir]));
    assert.equal(again.existing, true);

    const pem = fs.readFileSync(made.caPath, 'utf8');
    const sim = await Sim.start(['--ca-cert', made.caPath, '--ca-key', made.caKeyPath]);
    try {
      assert.equal(sim.ready.caPath, made.caPath);
      assert.equal(fs.readFileSync(made.caPath, 'utf8'), pem, 'a given CA file is left as it was');
      const answer = await new Desktop(sim).getQr();
      assert.equal(answer.success, true);
    } finally {
      assert.equal(await sim.stop(), 0);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
