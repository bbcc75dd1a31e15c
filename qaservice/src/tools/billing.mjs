// The account and billing side of the workspace: the account profile in the shapes the service has been seen to
// answer with, price quotes that carry the balance, and generate_video priced without confirmation (or, in the
// "started" mode, a server that starts and charges anyway). Steered through the loopback route POST /__billing;
// back to defaults on /__reset (the workspace resets it with its own state).
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { findFilm } from './storyboard.mjs';

const billing = {};

export function resetBilling() {
  billing.balance = 120;
  // How the profile carries the balance: "credits" (credits.balance, a number), "creditsString" (the same as a
  // string), "topLevel" (balance_credits), "account" (account.balance_credits) or "none".
  billing.profileShape = 'credits';
  billing.relaxedMode = undefined;
  billing.filmCreditsPerSecond = undefined;
  billing.subscription = undefined;
  billing.keyBudget = undefined;
  // How set_key_budget answers: "account" (the account object), "unreadable" (text that is no JSON object) or
  // "error" (an error result, nothing changed).
  billing.keyBudgetAnswer = 'account';
  // The ledger spending_history pages through (null: 60 generated movements, every tenth one without credits),
  // the form of next_offset ("number" or "text"), and whether sessions opened from now on declare lang and
  // time_zone.
  billing.historyEntries = null;
  // What the confirmed delete_account answers under "deleted" ("absent": no such key); deletions it made.
  billing.deletedAnswer = true;
  billing.deletions = 0;
  billing.reports = [];
  // revoke_key calls taken.
  billing.revocations = 0;
  billing.historyNextOffsetForm = 'number';
  billing.historyDeclaresLocale = true;
  billing.quoteCost = 80;
  // The film-wide price pages of quote_generation (no "scenes" argument): rows per page, and a fault to serve:
  // "pageTwoError" (page 2 is an error result), "noScenes" (pages without a scenes array), "noUid" (rows without
  // uid) or "unusablePrices" (rows priced -1, "nan" and "abc" in turn); null for none. quotePages counts the
  // page requests answered.
  billing.quotePageSize = 50;
  billing.quoteFault = null;
  billing.quotePages = 0;
  billing.videoCost = 25;
  // "quote": generate_video without confirm true only prices; "started": it starts work and charges regardless.
  billing.videoMode = 'quote';
  // Whether generate_video declares "confirm" in sessions opened from now on.
  billing.declaresConfirm = true;
  billing.charges = 0;
  billing.nextJob = 1;
  // The account's token for platform store purchases, at the top level and under "account" (any JSON value).
  billing.appleAccountToken = undefined;
  billing.nestedAppleAccountToken = undefined;
}
resetBilling();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

export function accountProfile(account) {
  const profile = { account: { id: account.id, email: account.email } };
  const credits = {};
  switch (billing.profileShape) {
    case 'credits':
      credits.balance = billing.balance;
      break;
    case 'creditsString':
      credits.balance = String(billing.balance);
      break;
    case 'topLevel':
      profile.balance_credits = billing.balance;
      break;
    case 'account':
      profile.account.balance_credits = billing.balance;
      break;
    default:
      break;
  }
  if (billing.filmCreditsPerSecond !== undefined) credits.film_credits_per_second = billing.filmCreditsPerSecond;
  if (billing.keyBudget) Object.assign(credits, billing.keyBudget);
  profile.credits = credits;
  if (billing.relaxedMode !== undefined) profile.relaxed_mode = billing.relaxedMode;
  if (billing.subscription) profile.subscription = billing.subscription;
  if (billing.appleAccountToken !== undefined) profile.apple_account_token = billing.appleAccountToken;
  if (billing.nestedAppleAccountToken !== undefined) profile.account.apple_account_token = billing.nestedAppleAccountToken;
  return text(profile);
}

// Deterministic prices: a frame costs 4 credits, a second of video 2 at 720p and 3 at 1080p (and higher), each times
// the engine's (or image provider's) factor; a scene lasts its "duration" seconds, else 5.
const ENGINE_FACTORS = { cinema_v2: 1, 'swift-motion': 0.5 };
const IMAGE_PROVIDER_FACTORS = { north_star_pro: 1, lumen_v4: 1.5 };

function videoRate(resolution) {
  const lines = Number.parseInt(String(resolution), 10);
  return Number.isFinite(lines) && lines >= 1080 ? 3 : 2;
}

function scenePrices(film, scene, args) {
  const settings = film?.settings ?? {};
  const engine = String(args.engine ?? settings.engine ?? 'cinema_v2');
  const imageProvider = String(args.image_provider ?? settings.image_provider ?? 'north_star_pro');
  const resolution = String(args.resolution ?? settings.video_resolution ?? '720p');
  const duration = typeof scene?.duration === 'number' ? scene.duration : 5;
  return {
    image: { credits_if_reshot: 4 * (IMAGE_PROVIDER_FACTORS[imageProvider] ?? 1), provider: imageProvider },
    video: {
      credits_if_reshot: videoRate(resolution) * duration * (ENGINE_FACTORS[engine] ?? 1),
      duration,
      resolution,
      provider: engine,
    },
  };
}

function quoteEngine(film) {
  const settings = film?.settings ?? {};
  const engine = settings.engine ?? 'cinema_v2';
  const listed = (settings.video_providers ?? []).find((entry) => entry?.value === engine);
  const resolutions = settings.engine_limits?.resolutions ?? listed?.resolutions ?? ['720p', '1080p'];
  return { label: listed?.label ?? engine, name: engine, limits: { resolutions } };
}

const UNUSABLE_PRICES = [-1, 'nan', 'abc'];

// With "scenes" (or for a film the workspace does not hold): those scenes' quote and total. Without, for a known
// film: its price rows a page at a time from "row_offset", with the next page's offset, the engine and the echoes of
// what was priced.
export function quoteGeneration(account, args) {
  const film = findFilm(String(args.storyboard_id ?? ''));
  const kinds = Array.isArray(args.include) && args.include.length > 0 ? args.include.map(String) : ['video'];
  const row = (scene) => {
    const prices = scenePrices(film, scene, args);
    return { uid: scene?.uid ?? null, ...Object.fromEntries(kinds.filter((kind) => prices[kind]).map((kind) => [kind, prices[kind]])) };
  };
  if (Array.isArray(args.scenes) || !film) {
    const scenes = Array.isArray(args.scenes) ? args.scenes : [];
    return text({
      account_id: account.id,
      storyboard_id: args.storyboard_id ?? null,
      scenes: scenes.map((scene) => ({ ...row(film?.scenes.find((each) => each.uid === scene?.uid) ?? scene), cost_credits: billing.quoteCost })),
      total_credits: billing.quoteCost * Math.max(scenes.length, 1),
      balance_credits: billing.balance,
      engine: quoteEngine(film),
    });
  }
  const offset = Number.isInteger(args.row_offset) && args.row_offset > 0 ? args.row_offset : 0;
  billing.quotePages += 1;
  if (billing.quoteFault === 'pageTwoError' && offset > 0)
    return { isError: true, content: [{ type: 'text', text: JSON.stringify({ error: 'UNAVAILABLE', detail: 'Pricing is busy.' }) }] };
  const rows = film.scenes.slice(offset, offset + billing.quotePageSize).map((scene, index) => {
    const priced = row(scene);
    if (billing.quoteFault === 'noUid') delete priced.uid;
    if (billing.quoteFault === 'unusablePrices')
      for (const kind of kinds) if (priced[kind]) priced[kind].credits_if_reshot = UNUSABLE_PRICES[(offset + index) % UNUSABLE_PRICES.length];
    return priced;
  });
  const page = { storyboard_id: film.storyboard_id, balance_credits: billing.balance, engine: quoteEngine(film) };
  if (billing.quoteFault !== 'noScenes') page.scenes = rows;
  if (offset + billing.quotePageSize < film.scenes.length) page.next_row_offset = offset + billing.quotePageSize;
  if (args.resolution !== undefined) page.priced_at_resolution = args.resolution;
  if (args.engine !== undefined) page.priced_as_engine = args.engine;
  if (args.image_provider !== undefined) page.priced_as_image_provider = args.image_provider;
  return text(page);
}

export function generateVideoSchema() {
  const schema = {
    model: z.string().optional(),
    prompt: z.string().optional(),
    duration: z.number().optional(),
    resolution: z.string().optional(),
    aspect_ratio: z.string().optional(),
  };
  if (billing.declaresConfirm) schema.confirm = z.boolean().optional();
  return schema;
}

export function generateVideo(args) {
  const cost = billing.videoCost * ((args.duration ?? 10) / 10);
  if (billing.videoMode === 'started' || args.confirm === true) {
    billing.charges += 1;
    billing.balance -= cost;
    return text({ started: true, job_id: `job-${billing.nextJob++}`, cost_credits: cost });
  }
  return text({ cost_credits: cost, currency: 'credits', confirm_required: true });
}

export function setKeyBudgetSchema() {
  return { total: z.number().nullable(), daily: z.number().nullable() };
}

// Sets the key's cap (null for none) and echoes the account object carrying it.
export function setKeyBudget(account, args) {
  if (billing.keyBudgetAnswer === 'error')
    return { isError: true, content: [{ type: 'text', text: 'The key budget could not be changed.' }] };
  const budget = { key_budget_unlimited: true };
  if (typeof args.total === 'number') budget.key_budget_total = args.total;
  if (typeof args.daily === 'number') budget.key_budget_daily = args.daily;
  billing.keyBudget = budget;
  if (billing.keyBudgetAnswer === 'unreadable') return { content: [{ type: 'text', text: 'budget updated' }] };
  return accountProfile(account);
}

function generatedHistory() {
  const entries = [];
  for (let index = 0; index < 60; index += 1) {
    const entry = { id: `sp-${index + 1}`, at: `2026-03-${String(1 + (index % 28)).padStart(2, '0')}T10:00:00Z` };
    if (index % 10 !== 9) entry.credits = index % 5 === 0 ? 100 : -(index + 1);
    entry.title = entry.credits > 0 ? 'Credits added' : `Scene ${index + 1}`;
    entries.push(entry);
  }
  return entries;
}

export function spendingHistorySchema() {
  const schema = { limit: z.number().optional(), offset: z.number().optional() };
  if (billing.historyDeclaresLocale) {
    schema.lang = z.string().optional();
    schema.time_zone = z.string().optional();
  }
  return schema;
}

export function spendingHistory(args) {
  const all = billing.historyEntries ?? generatedHistory();
  const offset = Number.isInteger(args.offset) && args.offset >= 0 ? args.offset : 0;
  const limit = Number.isInteger(args.limit) && args.limit > 0 ? args.limit : 50;
  const page = { entries: all.slice(offset, offset + limit) };
  if (offset + limit < all.length)
    page.next_offset = billing.historyNextOffsetForm === 'text' ? String(offset + limit) : offset + limit;
  return text(page);
}

export function deleteAccount(account, args) {
  if (args.confirm !== true) {
    return text({
      email: account.email ?? 'person@example.test',
      balance_credits: String(billing.balance),
      what_is_deleted: ['Your storyboards', 'Your media library', 'Your remaining credits'],
    });
  }
  const answer = {};
  if (billing.deletedAnswer !== 'absent') answer.deleted = billing.deletedAnswer;
  if (billing.deletedAnswer === true) billing.deletions += 1;
  return text(answer);
}

export function reportContent(args) {
  billing.reports.push(args);
  return { content: [{ type: 'text', text: 'Thank you for the report.' }] };
}

export function revokeKey() {
  billing.revocations += 1;
  return { content: [{ type: 'text', text: '{"revoked":true}' }] };
}

// The account's balance, and a charge taken from it (the paid production actions' ledger).
export function balanceCredits() {
  return billing.balance;
}

// The account's subscription as account_profile carries it (a plan paid in the browser).
export function setSubscription(subscription) {
  billing.subscription = subscription;
}

// Credits a finished payment adds (a web checkout, a store purchase).
export function addCredits(amount) {
  billing.balance += amount;
}

export function spendCredits(amount) {
  billing.charges += 1;
  billing.balance -= amount;
}

// POST /__billing (loopback only): any of the members of the state above. GET shows the state.
export function billingRoutes() {
  return featureControlRoute('/__billing', {
    show: () => billing,
    apply: (body) => {
      const unknown = Object.keys(body).find((key) => !Object.prototype.hasOwnProperty.call(billing, key));
      if (unknown !== undefined) throw new SteeringRefusal(`unknown member ${unknown}`);
      Object.assign(billing, body);
    },
  });
}
