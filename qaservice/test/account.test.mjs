// The account routes of the stand-in: the native sign-in's PKCE exchange and the MCP key that the key request
// provisions, in process on 127.0.0.1.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, beforeEach, test } from 'node:test';

import { ACCOUNT_MCP_PATH, SEEDED_EMAIL, SEEDED_PASSWORD } from '../src/routes/account.mjs';
import { HANG_GUARD_MS, connectClient, startService, stopService } from './support.mjs';

let server;
let base;
let service;

before(async () => {
  ({ service, server, base } = await startService());
});

after(() => stopService({ service, server }));

beforeEach(() => service.state.reset());

async function post(path, body, headers = {}) {
  const response = await fetch(base + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(HANG_GUARD_MS),
  });
  return { status: response.status, body: await response.json().catch(() => null) };
}

function challengeOf(verifier) {
  return createHash('sha256').update(verifier).digest('base64url');
}

async function authorize(verifier, nonce = 'nonce-1') {
  const state = JSON.stringify({ callback: 'tessary-signin://auth/done', nonce, challenge: challengeOf(verifier) });
  const response = await fetch(`${base}/native/authorize?state=${encodeURIComponent(state)}`, { redirect: 'manual' });
  assert.equal(response.status, 302);
  return new URL(response.headers.get('location'));
}

test('the code exchange checks the verifier and the nonce, once', async () => {
  const location = await authorize('v'.repeat(72));
  assert.equal(location.protocol, 'tessary-signin:');
  assert.equal(location.searchParams.get('state'), 'nonce-1');
  const code = location.searchParams.get('code');
  const wrong = await post('/native/exchange', { code, code_verifier: 'x'.repeat(72), state: 'nonce-1' });
  assert.equal(wrong.status, 400);

  const again = await authorize('v'.repeat(72));
  const good = { code: again.searchParams.get('code'), code_verifier: 'v'.repeat(72), state: 'nonce-1' };
  const answer = await post('/native/exchange', good);
  assert.equal(answer.status, 200);
  assert.match(answer.body.token, /^tok\//);
  assert.equal((await post('/native/exchange', good)).status, 400);
});

test('a provisioned key opens the account MCP endpoint until the next reset', async () => {
  const login = await post('/api/login', { email: SEEDED_EMAIL, password: SEEDED_PASSWORD });
  const token = login.body.user.token;
  const provisioned = await post('/graphql', { query: 'mutation { createMcpKey { rawKey } }', variables: {} }, {
    Authorization: `Bearer ${token}`,
    Cookie: `session=${encodeURIComponent(token)}`,
  });
  const key = provisioned.body.data.createMcpKey.rawKey;
  assert.match(key, /^vmk_/);

  const { client } = await connectClient(`${base}${ACCOUNT_MCP_PATH}`, key, 'account-test');
  assert.ok((await client.listTools()).tools.length > 0);
  await client.close();

  service.state.reset();
  const refused = await post(ACCOUNT_MCP_PATH, { jsonrpc: '2.0', id: 1, method: 'ping' }, { Authorization: `Bearer ${key}` });
  assert.equal(refused.status, 401);
});
