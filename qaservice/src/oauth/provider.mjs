// A small OAuth authorization server provider for the SDK's auth router: it approves every authorization at
// once (redirecting to the client's loopback address with a code), issues access and refresh tokens, and
// follows the scenario knobs for the failure cases the client must survive.
import { randomBytes, randomUUID } from 'node:crypto';

import { InvalidGrantError, InvalidTokenError } from '@modelcontextprotocol/sdk/server/auth/errors.js';

function token(prefix) {
  // "+", "/" and "=" on purpose: values like these must survive the client's form encoding.
  return `${prefix}+${randomBytes(18).toString('base64')}/=`;
}

export class StandInOAuthProvider {
  constructor({ state }) {
    this.state = state;
    this.reset();
    state.onReset(() => this.reset());
  }

  reset() {
    this.clients = new Map(); // client_id -> client information
    this.codes = new Map(); // code -> { clientId, params }
    this.accessTokens = new Map(); // token -> { clientId, scopes, expiresAt, resource }
    this.refreshTokens = new Map(); // token -> { clientId, scopes, resource }
  }

  get knobs() {
    return this.state.knobs;
  }

  get clientsStore() {
    return {
      getClient: (clientId) => {
        const registered = this.clients.get(clientId);
        if (registered) return registered;
        // A client metadata document: an https URL as the client id. The stand-in does not fetch it; it
        // takes the client as a public one with a loopback redirect (any port, as native apps need).
        if (this.knobs.oauthClientMetadataDocument && clientId.startsWith('https://')) {
          return { client_id: clientId, redirect_uris: ['http://127.0.0.1/callback'], token_endpoint_auth_method: 'none' };
        }
        return undefined;
      },
      registerClient: (client) => {
        const info = { ...client, client_id: client.client_id ?? randomUUID() };
        // A secret that only survives the RFC 6749 encoding of HTTP Basic: a ":" would split it, "+" become a blank.
        if (info.client_secret && this.knobs.oauthClientAuth === 'basicOnly') {
          info.client_secret = `sec:+/=${randomBytes(12).toString('base64')}`;
        }
        this.clients.set(info.client_id, info);
        return info;
      },
    };
  }

  async authorize(client, params, res) {
    const target = new URL(params.redirectUri);
    const knobs = this.knobs;
    const state = knobs.oauthCallbackState === 'wrong' ? `${params.state ?? ''}X` : params.state;
    if (state !== undefined && knobs.oauthCallbackState !== 'missing') target.searchParams.set('state', state);
    if (knobs.oauthDeny !== 'no') {
      target.searchParams.set('error', 'access_denied');
      if (knobs.oauthDeny === 'withDescription') target.searchParams.set('error_description', 'The person said no.');
      res.redirect(302, target.href);
      return;
    }
    let code = '';
    if (!knobs.oauthEmptyCode) {
      code = token('code');
      this.codes.set(code, { clientId: client.client_id, params });
    }
    target.searchParams.set('code', code);
    res.redirect(302, target.href);
  }

  async challengeForAuthorizationCode(client, authorizationCode) {
    const entry = this.codes.get(authorizationCode);
    if (!entry || entry.clientId !== client.client_id) throw new InvalidGrantError('Unknown authorization code');
    return entry.params.codeChallenge;
  }

  async exchangeAuthorizationCode(client, authorizationCode, codeVerifier, redirectUri, resource) {
    const entry = this.codes.get(authorizationCode);
    if (!entry || entry.clientId !== client.client_id) throw new InvalidGrantError('Unknown authorization code');
    if (redirectUri !== undefined && redirectUri !== entry.params.redirectUri) {
      throw new InvalidGrantError('redirect_uri differs from the authorization request');
    }
    this.codes.delete(authorizationCode);
    return this.issue(client.client_id, entry.params.scopes ?? [], resource ?? entry.params.resource, true);
  }

  async exchangeRefreshToken(client, refreshToken, scopes, resource) {
    const entry = this.refreshTokens.get(refreshToken);
    if (this.knobs.oauthRefreshFails || !entry || entry.clientId !== client.client_id) {
      throw new InvalidGrantError('The refresh token is not valid');
    }
    const rotate = this.knobs.oauthRefreshRotation;
    if (rotate) this.refreshTokens.delete(refreshToken);
    return this.issue(client.client_id, scopes ?? entry.scopes, resource ?? entry.resource, rotate);
  }

  issue(clientId, scopes, resource, withRefreshToken) {
    const knobs = this.knobs;
    const accessToken = token('at');
    const lifetime = knobs.oauthTokenLifetime;
    this.accessTokens.set(accessToken, {
      clientId,
      scopes,
      expiresAt: Math.floor(Date.now() / 1000) + lifetime,
      resource: resource ? new URL(resource) : undefined,
    });
    const reply = {
      access_token: accessToken,
      token_type: knobs.oauthBlankTokenType ? '   ' : 'Bearer',
      expires_in: knobs.oauthLifetimeAsText ? String(lifetime) : lifetime,
      scope: scopes.join(' '),
    };
    if (withRefreshToken) {
      const refreshToken = token('rt');
      this.refreshTokens.set(refreshToken, { clientId, scopes, resource });
      reply.refresh_token = refreshToken;
    }
    return reply;
  }

  async verifyAccessToken(accessToken) {
    const entry = this.accessTokens.get(accessToken);
    if (!entry) throw new InvalidTokenError('Unknown access token');
    return { token: accessToken, clientId: entry.clientId, scopes: entry.scopes, expiresAt: entry.expiresAt, resource: entry.resource };
  }

  // Ends every access token at once (the next MCP request gets 401), refresh tokens stay valid.
  revokeAccessTokens() {
    this.accessTokens.clear();
  }
}
