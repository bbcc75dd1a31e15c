// scripts/start.sh as `make run` and `make screens` start the stand-in: with --seed, the seeded account's media
// links are on the listener the printed endpoint is on (plain http unless --https), so a build that can reach the
// endpoint can load them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';

import { SEED_FILM_ID } from '../src/seed.mjs';
import { HANG_GUARD_MS, callToolOnce } from './support.mjs';

const scripts = path.join(path.dirname(fileURLToPath(import.meta.url)), '../scripts');
const state = fs.mkdtempSync(path.join(os.tmpdir(), 'qaservice-start-'));

after(() => {
  execFileSync('bash', [path.join(scripts, 'stop.sh'), '--state', state], { stdio: 'ignore' });
  fs.rmSync(state, { recursive: true, force: true });
});

function start(...flags) {
  const printed = execFileSync('bash', [path.join(scripts, 'start.sh'), '--state', state, '--seed', ...flags], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const ready = JSON.parse(fs.readFileSync(path.join(state, 'ready.json'), 'utf8'));
  const key = fs.readFileSync(path.join(state, 'qa-key'), 'utf8').trim();
  return { endpoint: /^VEMARIS_QA_ENDPOINT=(\S+)$/m.exec(printed)?.[1], ready, key };
}

test('the seed media are on the endpoint listener: plain http by default, https with --https', async () => {
  for (const [flags, scheme] of [[[], 'http'], [['--https'], 'https']]) {
    const { endpoint, ready, key } = start(...flags);
    const listener = scheme === 'http' ? ready.httpBase : ready.httpsBase;
    assert.equal(endpoint, `${listener}${ready.mcpPath}`);
    assert.equal(ready.seedMediaBase, listener);
    // Read over the plain listener whatever the endpoint: this client does not trust the test CA.
    const { value } = await callToolOnce(ready.httpBase, key, 'read_scenes', { storyboard_id: SEED_FILM_ID });
    assert.equal(value.scenes.length, 4);
    for (const scene of value.scenes) assert.ok(scene.image_url.startsWith(`${listener}/media/seed/`), scene.image_url);
    if (scheme === 'http') {
      const picture = await fetch(value.scenes[0].image_url, { signal: AbortSignal.timeout(HANG_GUARD_MS) });
      assert.deepEqual([picture.status, picture.headers.get('content-type')], [200, 'image/png']);
    }
  }
});
