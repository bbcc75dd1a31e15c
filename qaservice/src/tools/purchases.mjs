// Buying credits and plans: buy_credits (packs in usd or rub and a checkout address), buy_subscription (the plans
// offer in usd or rub, and a purchase answered in one of the service's outcome forms), manage_subscription, and apple_iap_verify (a
// store purchase checked once per transaction, answered in one of the service's credited forms). A checkout is
// "paid" by the loopback route POST /__purchases {"completeCheckout": true}, which adds the pack's credits to the
// balance; a plan bought in the browser turns active after the knob planActiveAfterReads' number of account_profile
// reads (0: never). Back to defaults on /__reset; /pricing serves the pricing page.
import express from 'express';
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';
import { addCredits, setSubscription } from './billing.mjs';

const shop = {};

const PACKS = [
  { pack: 'starter', name: 'Starter', credits: 500, price: { usd: '$5', rub: '450 ₽' }, approx_video_seconds: 50 },
  { pack: 'studio', name: 'Studio', credits: '2000', popular: true, price: { usd: '$18', rub: '1 600 ₽' }, grok: 40 },
  { pack: 'pro', name: 'Pro', credits: 6000, price: { usd: '$50', rub: '4 500 ₽' } },
];

function resetShop() {
  // "https" (a checkout address), "http" (an address the client must refuse) or "none" (no address).
  shop.checkoutForm = 'https';
  // The outcome buy_subscription answers with a plan: "checkout", "confirm" (until confirm is true, then
  // "changed", the account then having the plan), "changed", "finishInBrowser", "needsCard", "failed", "unreadable".
  shop.subscriptionOutcome = 'checkout';
  // How apple_iap_verify answers: "credited" ({credited: <credits>}), "alreadyProcessed", "addedNow",
  // "creditedTrue", "notCredited" ({credited: 0}) or "failure" (an error result).
  shop.verifyForm = 'credited';
  // Checkouts opened and not yet paid, in order: {session, pack, credits, currency}.
  shop.checkouts = [];
  // Every buy_credits, buy_subscription and apple_iap_verify call's arguments, in order.
  shop.calls = [];
  // Store transactions the service has credited: transaction id → product id.
  shop.verified = new Map();
  shop.nextSession = 1;
  // After a plan's checkout (or payment page), how many account_profile reads it takes until the plan is active;
  // 0: it never turns active. The plan waiting for its payment: {plan, period, currency, readsLeft}; the plan made
  // active: {plan, period, currency}.
  shop.planActiveAfterReads = 0;
  shop.pendingPlan = null;
  shop.activePlan = null;
  // Whether sessions opened from now on list buy_subscription; false: the service sells credit packs only.
  shop.subscriptionsListed = true;
  // Confirmed plan changes carried out (each one charged to the card on file).
  shop.changesApplied = 0;
  // After each confirmed change carried out, this many of the next offer reads answer an error (a service that
  // cannot say for a while what came of the change); offerReadsFailing counts them down.
  shop.failOfferReadsAfterChange = 0;
  shop.offerReadsFailing = 0;
}
resetShop();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function errorResult(code, detail) {
  return { content: [{ type: 'text', text: JSON.stringify({ error: code, detail }) }], isError: true };
}

function packAnswer(seed, currency) {
  const pack = { pack: seed.pack, name: seed.name, credits: seed.credits, price: { display: seed.price[currency] } };
  if (seed.popular) pack.popular = true;
  if (seed.approx_video_seconds !== undefined) pack.approx_video_seconds = seed.approx_video_seconds;
  if (seed.grok !== undefined) pack.includes = { video: [{ id: 'other', count: 3 }, { id: 'grok-video', count: seed.grok }] };
  return pack;
}

// The plans offer in each currency, in the shapes the service has been seen to answer with: numbers also as
// numeric strings, a plan without a name, "includes" kinds in another order, an allowance with an unusable count
// and a plan without a monthly price (the client leaves both out). The usd offer's account is on a trial with a
// change pending; the rub offer's account has the creator plan and international card prices.
const PLAN_PRICES = {
  usd: {
    basic: { monthly: '$10', amount: 10, perMonth: '$8', total: '$96' },
    creator: { monthly: '$20', amount: 20, perMonth: '$16', total: '$192' },
    pro: { monthly: '$50', amount: '50', perMonth: '$40', total: '$480' },
    team: { monthly: '$120', amount: 120, perMonth: '$96', total: '$1,152' },
  },
  rub: {
    basic: { monthly: '990 ₽', amount: 990, perMonth: '790 ₽', total: '9 480 ₽', card: ['$12', '$10'] },
    creator: { monthly: '1 990 ₽', amount: 1990, perMonth: '1 590 ₽', total: '19 080 ₽', card: ['$24', '$19'] },
    pro: { monthly: '4 990 ₽', amount: '4990', perMonth: '3 990 ₽', total: '47 880 ₽', card: ['$60', '$48'] },
    team: { monthly: '11 990 ₽', amount: 11990, perMonth: '9 590 ₽', total: '115 080 ₽', card: ['$144', '$115'] },
  },
};

const PLAN_ACTIONS = {
  usd: { basic: 'subscribe', creator: 'subscribe', pro: 'subscribe', team: 'subscribe' },
  rub: { basic: 'downgrade', creator: 'current', pro: 'upgrade', team: 'upgrade' },
};

const OFFER_CURRENT = {
  usd: { status: 'trial', plan_key: 'creator', is_trial: true, pending_change: { plan: 'team', period: 'yearly' } },
  rub: {
    status: 'active',
    plan: 'Creator',
    plan_key: 'creator',
    period: 'monthly',
    amount: 1990,
    currency: 'rub',
    renews_at: '2026-05-01T09:00:00Z',
    source: 'web',
    manage: { via: 'stripe_portal', url: 'https://vemaris.test/account/billing' },
    pending_change: { plan: 'basic' },
  },
};

function planPrice(currency, key, plan) {
  const price = PLAN_PRICES[currency][key];
  plan.monthly = { display: price.monthly, amount: price.amount };
  plan.yearly = { per_month_display: price.perMonth, total_display: price.total };
  if (price.card) plan.card = { monthly_display: price.card[0], yearly_per_month_display: price.card[1] };
  plan.action = shop.activePlan ? (shop.activePlan.plan === key ? 'current' : 'upgrade') : PLAN_ACTIONS[currency][key];
  return plan;
}

const PLAN_NAMES = { basic: 'Basic', creator: 'Creator', pro: 'Pro', team: 'Team' };

// The subscription of a plan paid in the browser, as account_profile and the offer's "current" carry it.
function activeSubscription(active) {
  return {
    status: 'active',
    plan: PLAN_NAMES[active.plan] ?? active.plan,
    period: active.period,
    currency: active.currency,
    renews_at: '2026-06-01T09:00:00Z',
    source: 'web',
    manage: { via: 'stripe_portal', url: 'https://vemaris.test/account/billing' },
  };
}

// An account_profile read: the plan waiting for its payment turns active on the read the knob names.
export function noteProfileRead() {
  const pending = shop.pendingPlan;
  if (!pending) return;
  pending.readsLeft -= 1;
  if (pending.readsLeft > 0) return;
  shop.pendingPlan = null;
  shop.activePlan = { plan: pending.plan, period: pending.period, currency: pending.currency };
  setSubscription(activeSubscription(shop.activePlan));
}

function offerPlans(currency) {
  return [
    planPrice(currency, 'basic', {
      plan: 'basic',
      name: 'Basic',
      credits_per_month: 1000,
      approx_video_seconds: 400,
      features: ['styles', 'HD', 'unknown-feature'],
      includes: {
        video: [
          { id: 'grok-video', name: 'Grok video', note: 'seconds, up to 10 s a clip', count: 80 },
          { id: 'veo31-fast', name: 'Veo 3.1 Fast', note: '8 s clips with sound', count: 5 },
        ],
        images: [{ id: 'nano-banana-2', name: 'Nano Banana 2', count: 100 }],
      },
    }),
    planPrice(currency, 'creator', {
      plan: 'creator',
      name: 'Creator',
      credits_per_month: '3000',
      popular: true,
      approx_video_seconds: 1200,
      features: ['styles', 'voices', 'hd'],
      relaxed: ['veo31-fast', 'grok-video'],
      includes: {
        video: [
          { id: 'grok-video', name: 'Grok video', count: 240 },
          { id: 'veo31-fast', name: 'Veo 3.1 Fast', note: '8 s clips with sound', count: 15 },
          { id: 'old-engine', name: 'Retired engine', count: -1 },
        ],
        images: [{ id: 'nano-banana-2', name: 'Nano Banana 2', count: '300' }],
        lipsync: [{ id: 'lipsync', name: 'Lip sync', count: 90 }],
      },
    }),
    planPrice(currency, 'pro', {
      plan: 'pro',
      credits_per_month: 10000,
      approx_video_seconds: 4000,
      features: ['styles', 'voices', '4k', 'priority', 'api'],
      relaxed: ['veo31-fast'],
      includes: {
        images: [{ id: 'nano-banana-2', name: 'Nano Banana 2', count: 1500 }],
        lipsync: [{ id: 'lipsync', name: 'Lip sync', count: 600 }],
        video: [
          { id: 'grok-video', name: 'Grok video', count: 800 },
          { id: 'veo31-fast', name: 'Veo 3.1 Fast', count: 50 },
        ],
      },
    }),
    planPrice(currency, 'team', {
      plan: 'team',
      name: 'Team',
      credits_per_month: 30000,
      approx_video_seconds: 12000,
      features: ['styles', 'voices', '4k', 'priority', 'api'],
      relaxed: ['veo31-fast', 'grok-video'],
      includes: {
        video: [
          { id: 'grok-video', name: 'Grok video', count: 2400 },
          { id: 'veo31-fast', name: 'Veo 3.1 Fast', count: 150 },
        ],
        images: [{ id: 'nano-banana-2', name: 'Nano Banana 2', count: 4500 }],
      },
    }),
    { plan: 'legacy', name: 'Legacy', credits_per_month: 500 },
  ];
}

function subscriptionOffer(currency) {
  const current = shop.activePlan ? { ...activeSubscription(shop.activePlan), plan_key: shop.activePlan.plan } : OFFER_CURRENT[currency];
  return {
    currency,
    discount_percent: 20,
    plans: offerPlans(currency),
    current,
    pricing_url: 'https://vemaris.test/pricing',
  };
}

function awaitPayment(args) {
  if (shop.planActiveAfterReads > 0) {
    shop.pendingPlan = { plan: String(args.plan), period: args.period ?? 'monthly', currency: args.currency ?? 'usd', readsLeft: shop.planActiveAfterReads };
  }
}

function subscriptionAnswer(args) {
  switch (shop.subscriptionOutcome) {
    case 'checkout':
      awaitPayment(args);
      return { checkout_url: `https://checkout.vemaris.test/plan/${args.plan}-${args.period}`, provider: 'stripe' };
    case 'confirm':
      if (args.confirm === true) {
        // The change is made at once: the account has the plan from now on.
        shop.changesApplied += 1;
        shop.offerReadsFailing = shop.failOfferReadsAfterChange;
        shop.activePlan = { plan: String(args.plan), period: args.period ?? 'monthly', currency: args.currency ?? 'usd' };
        setSubscription(activeSubscription(shop.activePlan));
        return { success: true, action: 'upgrade', credits_added: 1000, amount_charged: 12, currency: 'USD' };
      }
      return { confirm_required: true, action: 'upgrade', note: 'You pay the difference today.', amount: 12, currency: 'USD' };
    case 'changed':
      return { success: true, action: 'downgrade', currency: 'USD' };
    case 'finishInBrowser':
      awaitPayment(args);
      return { payment_url: 'https://pay.vemaris.test/finish/1' };
    case 'needsCard':
      return { error_code: 'CARD_DECLINED', error: 'The card was declined.', card_setup_url: 'https://pay.vemaris.test/card' };
    case 'failed':
      return { success: false, note: 'Plans cannot be changed right now.' };
    default:
      return { status: 'unknown' };
  }
}

function verifyAnswer(args) {
  const already = shop.verified.has(args.transaction_id);
  if (shop.verifyForm === 'failure') return errorResult('VERIFY_FAILED', 'The receipt could not be checked.');
  if (already || shop.verifyForm === 'alreadyProcessed') {
    shop.verified.set(args.transaction_id, args.product_id);
    return text({ already_processed: true });
  }
  switch (shop.verifyForm) {
    case 'addedNow':
      shop.verified.set(args.transaction_id, args.product_id);
      return text({ added_now: '500' });
    case 'creditedTrue':
      shop.verified.set(args.transaction_id, args.product_id);
      return text({ credited: true });
    case 'notCredited':
      return text({ credited: 0, added_now: 5 });
    default:
      shop.verified.set(args.transaction_id, args.product_id);
      addCredits(500);
      return text({ credited: 500 });
  }
}

export function register(server, { state }) {
  if (!state.purchasesResetHooked) {
    state.purchasesResetHooked = true;
    state.onReset(resetShop);
  }

  server.registerTool(
    'buy_credits',
    {
      description: 'Credit packs, or a checkout address for one pack.',
      inputSchema: { pack: z.any().optional(), currency: z.enum(['usd', 'rub']).optional() },
    },
    async (args) => {
      shop.calls.push({ tool: 'buy_credits', ...args });
      const currency = args.currency ?? 'usd';
      if (args.pack === undefined) {
        return text({ packs: [...PACKS.map((seed) => packAnswer(seed, currency)), 'not a pack', { name: 'no id' }], pricing_url: 'https://vemaris.test/pricing' });
      }
      const seed = PACKS.find((candidate) => candidate.pack === String(args.pack));
      if (!seed) return errorResult('UNKNOWN_PACK', 'No such pack.');
      const session = `cs_${shop.nextSession++}`;
      shop.checkouts.push({ session, pack: seed.pack, credits: Number(seed.credits), currency });
      if (shop.checkoutForm === 'none') return text({ pack: seed.pack });
      const scheme = shop.checkoutForm === 'http' ? 'http' : 'https';
      return text({ checkout_url: `${scheme}://checkout.vemaris.test/pay/${session}` });
    },
  );

  // Left out while the knob says the service sells credit packs only.
  if (shop.subscriptionsListed) {
    server.registerTool(
      'buy_subscription',
      {
        description: 'The plans offer, or buying or changing a plan.',
        inputSchema: {
          plan: z.string().optional(),
          period: z.string().optional(),
          currency: z.enum(['usd', 'rub']).optional(),
          method: z.string().optional(),
          confirm: z.boolean().optional(),
        },
      },
      async (args) => {
        shop.calls.push({ tool: 'buy_subscription', ...args });
        if (args.plan === undefined) {
          if (shop.offerReadsFailing > 0) {
            shop.offerReadsFailing -= 1;
            return errorResult('OFFER_UNAVAILABLE', 'The plans cannot be read right now.');
          }
          return text(subscriptionOffer(args.currency ?? 'usd'));
        }
        return text(subscriptionAnswer(args));
      },
    );
  }

  server.registerTool(
    'manage_subscription',
    { description: 'Where the plan is managed.', inputSchema: {} },
    async () => text({ url: 'https://vemaris.test/account/billing' }),
  );

  server.registerTool(
    'apple_iap_verify',
    {
      description: 'Checks a store purchase and adds its credits once.',
      inputSchema: { product_id: z.string(), transaction_id: z.string(), original_transaction_id: z.string() },
    },
    async (args) => {
      shop.calls.push({ tool: 'apple_iap_verify', ...args });
      return verifyAnswer(args);
    },
  );
}

// POST /__purchases (loopback only), each member optional: {"checkoutForm": form, "subscriptionOutcome": outcome,
// "verifyForm": form, "planActiveAfterReads": n, "completeCheckout": true (pays the oldest open checkout),
// "activePlan": a plan key (the account has that plan, monthly, paid in usd) or null (none), "subscriptionsListed":
// false (sessions opened afterwards do not list buy_subscription), "failOfferReadsAfterChange": n (after each confirmed
// change, the next n offer reads answer an error; reads still failing from an earlier change fail at most n more)}.
// GET shows the state.
export function purchaseRoutes() {
  const router = express.Router();
  router.get('/pricing', (req, res) => res.type('html').send('<!doctype html><title>Pricing</title><h1>Pricing</h1>'));
  router.use(featureControlRoute('/__purchases', {
    show: () => ({ ...shop, verified: Object.fromEntries(shop.verified) }),
    apply: (body) => {
      const forms = {
        checkoutForm: ['https', 'http', 'none'],
        subscriptionOutcome: ['checkout', 'confirm', 'changed', 'finishInBrowser', 'needsCard', 'failed', 'unreadable'],
        verifyForm: ['credited', 'alreadyProcessed', 'addedNow', 'creditedTrue', 'notCredited', 'failure'],
      };
      for (const [key, allowed] of Object.entries(forms)) {
        if (body[key] === undefined) continue;
        if (!allowed.includes(body[key])) throw new SteeringRefusal(`${key} must be one of ${allowed.join(', ')}`);
        shop[key] = body[key];
      }
      if (body.planActiveAfterReads !== undefined) {
        const reads = body.planActiveAfterReads;
        if (!Number.isInteger(reads) || reads < 0) throw new SteeringRefusal('planActiveAfterReads must be a whole number, 0 or more');
        shop.planActiveAfterReads = reads;
      }
      if (body.failOfferReadsAfterChange !== undefined) {
        const reads = body.failOfferReadsAfterChange;
        if (!Number.isInteger(reads) || reads < 0) throw new SteeringRefusal('failOfferReadsAfterChange must be a whole number, 0 or more');
        shop.failOfferReadsAfterChange = reads;
        // From now on: reads still failing after a change fail no longer than the new number says.
        shop.offerReadsFailing = Math.min(shop.offerReadsFailing, reads);
      }
      if (body.activePlan !== undefined) {
        if (body.activePlan !== null && !PLAN_NAMES[body.activePlan]) throw new SteeringRefusal(`activePlan must be one of ${Object.keys(PLAN_NAMES).join(', ')} or null`);
        shop.activePlan = body.activePlan === null ? null : { plan: body.activePlan, period: 'monthly', currency: 'usd' };
        setSubscription(shop.activePlan ? activeSubscription(shop.activePlan) : undefined);
      }
      if (body.subscriptionsListed !== undefined) {
        if (typeof body.subscriptionsListed !== 'boolean') throw new SteeringRefusal('subscriptionsListed must be true or false');
        shop.subscriptionsListed = body.subscriptionsListed;
      }
      if (body.completeCheckout === true) {
        const checkout = shop.checkouts.shift();
        if (!checkout) throw new SteeringRefusal('no open checkout');
        addCredits(checkout.credits);
      }
    },
  }));
  return router;
}
