// The stand-in's OAuth authorization server and its protected MCP endpoint, in process on 127.0.0.1: the flow a
// native client goes through (registration, PKCE-checked code grant, refresh with rotation, bearer access), and
// a few knobs.
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { after, before, beforeEach, test } from 'node:test';

import { startService, stopService } from './support.mjs';

let server;
let base = null;
let service;

before(async () => {
  // The SDK accepts an http issuer on 127.0.0.1 only, which is what this in-process run uses.
  ({ service, server, base } = await startService({ key: 'k', describe: () => base && { httpBase: base, httpsBase: base } }));
});

after(() => stopService({ service, server }));

beforeEach(() => service.state.reset());

const form = (fields) => new URLSearchParams(fields).toString();
const REDIRECT = 'http://127.0.0.1:5123/callback';

async function register() {
  const response = await fetch(`${base}/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      client_name: 'test',
      redirect_uris: [REDIRECT],
      grant_types: ['authorization_code', 'refresh_token'],
      response_types: ['code'],
      token_endpoint_auth_method: 'none',
    }),
  });
  assert.equal(response.status, 201);
  return (await response.json()).client_id;
}

async function authorize(clientId, challenge, state = 's1', redirect = 'http://127.0.0.1:6001/callback') {
  const url = new URL(`${base}/authorize`);
  for (const [name, value] of Object.entries({
    response_type: 'code',
    client_id: clientId,
    redirect_uri: redirect,
    code_challenge: challenge,
    code_challenge_method: 'S256',
    state,
    resource: `${base}/mcp-oauth`,
    scope: 'mcp:tools',
  }))
    url.searchParams.set(name, value);
  const response = await fetch(url, { redirect: 'manual' });
  assert.equal(response.status, 302);
  return new URL(response.headers.get('location'));
}

async function token(fields) {
  const response = await fetch(`${base}/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: form(fields),
  });
  return { status: response.status, body: await response.text() };
}

async function initialize(accessToken) {
  const response = await fetch(`${base}/mcp-oauth`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Accept: 'application/json, text/event-stream',
      ...(accessToken ? { Authorization: `Bearer ${accessToken}` } : {}),
    },
    body: JSON.stringify({
      jsonrpc: '2.0',
      id: 1,
      method: 'initialize',
      params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 't', version: '1' } },
    }),
  });
  await response.text();
  return response;
}

async function signIn() {
  const clientId = await register();
  const verifier = randomBytes(48).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const callback = await authorize(clientId, challenge, 's1', 'http://127.0.0.1:6001/callback');
  const reply = await token({
    grant_type: 'authorization_code',
    code: callback.searchParams.get('code'),
    code_verifier: verifier,
    client_id: clientId,
    redirect_uri: 'http://127.0.0.1:6001/callback',
    resource: `${base}/mcp-oauth`,
  });
  return { clientId, verifier, callback, reply };
}

test('a loopback client signs in, reaches the protected endpoint and refreshes with rotation', async () => {
  const unauthenticated = await initialize();
  assert.equal(unauthenticated.status, 401);
  assert.match(unauthenticated.headers.get('www-authenticate'), /scope="mcp:tools", resource_metadata="[^"]+\/mcp-oauth"/);

  const { clientId, callback, reply } = await signIn();
  assert.equal(callback.searchParams.get('state'), 's1');
  assert.equal(reply.status, 200);
  const tokens = JSON.parse(reply.body);
  assert.equal(tokens.expires_in, 3600);
  assert.equal((await initialize(tokens.access_token)).status, 200);

  const refreshed = await token({ grant_type: 'refresh_token', refresh_token: tokens.refresh_token, client_id: clientId, resource: `${base}/mcp-oauth` });
  assert.equal(refreshed.status, 200);
  const renewed = JSON.parse(refreshed.body);
  assert.notEqual(renewed.refresh_token, tokens.refresh_token);
  const reused = await token({ grant_type: 'refresh_token', refresh_token: tokens.refresh_token, client_id: clientId });
  assert.equal(reused.status, 400);
});

test('a wrong PKCE verifier is refused', async () => {
  const clientId = await register();
  const challenge = createHash('sha256').update('right').digest('base64url');
  const callback = await authorize(clientId, challenge);
  const reply = await token({ grant_type: 'authorization_code', code: callback.searchParams.get('code'), code_verifier: 'wrong', client_id: clientId });
  assert.equal(reply.status, 400);
  assert.match(reply.body, /invalid_grant/);
});

test('knobs bend the answers', async () => {
  service.state.applyScenario({ oauthLifetimeAsText: true, oauthBlankTokenType: true });
  const tokens = JSON.parse((await signIn()).reply.body);
  assert.equal(tokens.expires_in, '3600');
  assert.equal(tokens.token_type, '   ');

  service.state.applyScenario({ oauthDeny: 'withDescription' });
  const clientId = await register();
  const denied = await authorize(clientId, 'x'.repeat(43));
  assert.equal(denied.searchParams.get('error'), 'access_denied');
  assert.equal(denied.searchParams.get('error_description'), 'The person said no.');

  service.state.applyScenario({ oauthResourceMetadata: 'null', oauthAuthorizationServers: 'tenant' });
  const atPath = await fetch(`${base}/.well-known/oauth-protected-resource/mcp-oauth`);
  assert.equal(await atPath.text(), 'null');
  const atRoot = await (await fetch(`${base}/.well-known/oauth-protected-resource`)).json();
  assert.deepEqual(atRoot.authorization_servers, [`${base}/tenant`]);
  assert.equal((await fetch(`${base}/.well-known/oauth-authorization-server/tenant`)).status, 404);
  const tenant = await (await fetch(`${base}/tenant/.well-known/openid-configuration`)).json();
  assert.equal(tenant.issuer, `${base}/tenant`);
});
