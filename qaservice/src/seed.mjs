// The seeded account: what a person signed in to the stand-in finds when it was started with --seed (as `make run`
// and `make screens` start it) or after POST /__seed: a film of four scenes with its story-chat thread and
// director, three more films for the films lists (finished, under way, not started; two changed this week, one with
// an accented title, which is narrated), six visual styles with pictures, a storyboard made in the storyboard
// editor ("Rainy Street": six scenes in mixed states, a cast of three, board references and slots, a clip being
// made), a music clip the storyboard workspace cannot open ("Harbour Song", with its page on the site), a reference
// library of 50 pictures, eight pieces of work in the library (two of them the variants of one song by the music
// service's engine), and a film's assembly priced in advance. Its media are the fixtures under seed/
// (media-fixtures.sh), served on the media route /media/seed/<file> of `mediaBase`: the listener server.mjs names with
// --seed-media (the https one unless told otherwise; start.sh picks the one its endpoint is on, since the program
// reads media links over https, or over plain http from a loopback host only). Without the seed every list starts
// empty; /__reset empties it again.
import { featureControlRoute, SteeringRefusal } from './control.mjs';
import { addDirector } from './tools/directors.mjs';
import { noteFilmAgent } from './tools/directorruns.mjs';
import { setGenerations } from './tools/library.mjs';
import { setPaidActionPrice } from './tools/paidactions.mjs';
import { addRunningRender } from './tools/scenestarts.mjs';
import { replaceFilmWorlds } from './tools/filmworlds.mjs';
import { replaceFilms, replaceStyles, setSeedMediaBase } from './tools/storyboard.mjs';
import { replaceReferenceLibrary } from './tools/storyboardediting.mjs';
import { addChatThread } from './tools/workspace.mjs';

// A 24-hex object id, as the service names projects (its first 8 digits are the creation time).
export const SEED_FILM_ID = '6789a1c0f1e2d3c4b5a69788';
export const SEED_THREAD_ID = 'th-seed-lighthouse';
export const SEED_DIRECTOR_ID = 'agent-seed-keeper';
export const SEED_STORYBOARD_ID = '6789a1c0f1e2d3c4b5a6978c';
// The world the first film is linked to.
export const SEED_WORLD_ID = 'world-seed-harbour';
export const SEED_UNSUPPORTED_ID = '6789a1c0f1e2d3c4b5a6978d';
// How many generation_status polls the seeded storyboard's clip under way takes to be ready.
export const SEED_STORYBOARD_RENDER_POLLS = 3;
// What the assembly of a film costs the seeded account.
export const SEED_ASSEMBLY_CREDITS = 20;

// The seeded state for media served under `mediaBase` (no trailing slash); the further films' dates count back from
// `now` (milliseconds), so that two of them always changed this week.
export function seedContent(mediaBase, now = Date.now()) {
  const media = (file) => `${mediaBase}/media/seed/${file}`;
  const scene = (position, fields) => ({
    uid: `scene-seed-${position + 1}`,
    pos: position,
    duration: 5,
    image_status: 'ready',
    video_status: 'pending',
    audio_status: 'pending',
    ...fields,
  });
  const film = {
    storyboard_id: SEED_FILM_ID,
    title: 'The Lighthouse Keeper',
    status: 'ready',
    output_mode: 'video',
    aspect_ratio: '16:9',
    updated_at: '2026-02-03T18:20:00Z',
    scenes: [
      scene(0, {
        image_url: media('scene-1.png'),
        image_prompt: 'Dusk over a quiet harbour; the sun sits low above a dark sea.',
        video_prompt: 'Slow push in over the water.',
        dialogue: [{ speaker: 'Narrator', text: 'Every evening the harbour waits for its light.' }],
        speakers: ['Narrator'],
      }),
      scene(1, {
        image_url: media('scene-2.png'),
        image_prompt: 'The white lighthouse against a violet sky, its lamp just lit.',
        video_prompt: 'Tilt up the tower to the lamp.',
        in_frame: ['Ada'],
      }),
      scene(2, {
        image_url: media('scene-3.png'),
        image_prompt: 'A storm rolls in; one window of the keeper\u2019s cottage glows.',
        video_prompt: 'Rain sweeps across the frame.',
        dialogue: [{ speaker: 'Ada', text: 'Not tonight. Not with the boats still out.' }],
        speakers: ['Ada'],
        in_frame: ['Ada'],
      }),
      scene(3, {
        image_url: media('scene-4.png'),
        video_url: media('scene-4.mp4'),
        video_status: 'ready',
        duration: 3,
        agent_check: { ok: true, at: '2026-02-03T18:21:00Z', identity: 'none', dialogue: 'none', blind: { planned: 2, on_screen: 2 } },
        image_prompt: 'Morning: the last boat crosses calm water home.',
        video_prompt: 'The boat glides left to right.',
      }),
    ],
    characters: [
      { uid: 'char-seed-ada', name: 'Ada', description: 'The lighthouse keeper, sixty, weathered and calm.', image_url: media('still-1.png') },
    ],
  };
  const thread = {
    thread_id: SEED_THREAD_ID,
    storyboard_id: SEED_FILM_ID,
    title: film.title,
    updated_at: film.updated_at,
    listed: {
      cover_url: media('scene-2.png'),
      scenes_count: film.scenes.length,
      with_video: film.scenes.filter((each) => each.video_url).length,
      status: film.status,
      output_mode: film.output_mode,
      aspect_ratio: film.aspect_ratio,
      total_duration: film.scenes.reduce((sum, each) => sum + each.duration, 0),
    },
    // The director's context of this film is long: the composer offers to compact it.
    context_tokens: 48200,
    context_heavy: true,
    messages: [
      { id: 'msg-seed-1', role: 'user', content: 'A short film about a lighthouse keeper who waits out a storm for the last boat.', created_at: '2026-02-03T18:02:00Z' },
      { id: 'msg-seed-2', role: 'assistant', content: 'Four scenes: dusk over the harbour, the lamp lit, the storm at the cottage, and the boat home at dawn. I drew a first frame for each.', created_at: '2026-02-03T18:03:10Z' },
      { id: 'msg-seed-3', role: 'user', content: 'Make the last scene move: the boat crossing the water.', created_at: '2026-02-03T18:15:42Z' },
      { id: 'msg-seed-4', role: 'assistant', content: 'Done: scene four is now a three-second clip of the boat gliding home.', created_at: '2026-02-03T18:20:00Z' },
    ],
  };
  const director = {
    agent: { id: SEED_DIRECTOR_ID, name: 'Keeper', task: 'custom', manner: 'Quiet, patient, lets the sea do the talking.', default: true },
    passport: {
      rules: [
        { id: 'rule-seed-1', text: 'Hold each shot a beat longer than feels comfortable', scope: 'write', enabled: true },
        { id: 'rule-seed-2', text: 'Warm light inside, cold light outside', scope: 'edit', enabled: true },
      ],
      lessons: [{ id: 'lesson-seed-1', text: 'Keep the horizon level in harbour shots', scope: 'edit', film: film.title }],
      budget: 300,
    },
  };
  const library = [
    { id: 'gen-seed-6', kind: 'voice', title: 'Keeper\u2019s line', url: media('voice.mp3'), prompt: 'The lamp is lit. Bring the boats home.', model: 'voice-1', status: 'completed', duration: 3, created_at: '2026-02-03T18:19:00Z' },
    { id: 'gen-seed-5', kind: 'music', title: 'Harbour theme', url: media('music.mp3'), prompt: 'Plucked strings, calm sea, six seconds.', model: 'tune-2', status: 'completed', duration: 6, created_at: '2026-02-03T18:12:00Z' },
    { id: 'gen-seed-4', kind: 'video', title: 'The boat comes home', url: media('scene-4.mp4'), thumbnail_url: media('scene-4.png'), prompt: 'The last boat crosses calm water home.', model: 'cinema_v2', status: 'completed', duration: 3, aspect_ratio: '16:9', created_at: '2026-02-03T18:10:00Z' },
    { id: 'gen-seed-3', kind: 'image', title: 'Keeper\u2019s portrait', url: media('still-1.png'), prompt: 'A weathered keeper in a dark doorway.', model: 'north_star_pro', status: 'completed', aspect_ratio: '16:9', created_at: '2026-02-03T18:06:00Z' },
    { id: 'gen-seed-2', kind: 'image', title: 'Deep water', url: media('still-2.png'), prompt: 'Blue depths in circles of light.', model: 'north_star_pro', status: 'completed', aspect_ratio: '16:9', created_at: '2026-02-03T18:05:00Z' },
    { id: 'gen-seed-1', kind: 'image', title: 'Dusk over the harbour', url: media('scene-1.png'), prompt: 'Dusk over a quiet harbour.', model: 'north_star_pro', status: 'completed', aspect_ratio: '16:9', created_at: '2026-02-03T18:04:00Z' },
    // The two variants one song request of the music service returns: the same title, 40 s apart.
    { id: 'gen-seed-8', kind: 'music', title: 'Harbour Lights', url: media('song-2.mp3'), thumbnail_url: media('scene-2.png'), prompt: 'A slow folk song about the harbour lights coming on, warm voice, fiddle.', provider: 'kie', model: 'kie-music-v4_5', status: 'completed', duration: 6, created_at: '2026-02-03T17:58:40Z' },
    { id: 'gen-seed-7', kind: 'music', title: 'Harbour Lights', url: media('song-1.mp3'), thumbnail_url: media('scene-2.png'), prompt: 'A slow folk song about the harbour lights coming on, warm voice, fiddle.', provider: 'kie', model: 'kie-music-v4_5', status: 'completed', duration: 6, created_at: '2026-02-03T17:58:00Z' },
  ];
  // The further films, each with its story-chat thread, listed after the first in this order.
  const daysAgo = (days) => new Date(now - days * 86400000).toISOString();
  const otherFilm = (id, thread, title, updated, drafts) => {
    const scenes = drafts.map((each, index) => ({ ...each, uid: `${thread}-scene-${index + 1}` }));
    const listed = {
      cover_url: scenes.find((each) => each.image_url)?.image_url,
      scenes_count: scenes.length,
      with_video: scenes.filter((each) => each.video_url).length,
      status: 'ready',
      output_mode: 'video',
      aspect_ratio: '16:9',
      total_duration: scenes.reduce((sum, each) => sum + each.duration, 0),
    };
    return {
      film: { storyboard_id: id, title, status: 'ready', output_mode: 'video', aspect_ratio: '16:9', updated_at: updated, scenes },
      thread: { thread_id: thread, storyboard_id: id, title, updated_at: updated, listed },
    };
  };
  const clip = { video_url: media('scene-4.mp4'), video_status: 'ready' };
  const others = [
    otherFilm('6789a1c0f1e2d3c4b5a69789', 'th-seed-marseille', '\u00c9t\u00e9 \u00e0 Marseille', daysAgo(1), [
      scene(0, {
        image_url: media('scene-1.png'), image_prompt: 'Morning light over the old port.', ...clip,
        dialogue: [{ speaker: 'Narrator', text: 'Every morning the old port wakes before the town.' }], speakers: ['Narrator'],
      }),
      scene(1, { image_url: media('scene-2.png'), image_prompt: 'A ferry leaves for the islands.', ...clip }),
      scene(2, { image_url: media('scene-4.png'), image_prompt: 'Evening on the water.', ...clip }),
    ]),
    otherFilm('6789a1c0f1e2d3c4b5a6978a', 'th-seed-ferry', 'Night Ferry', daysAgo(3), [
      scene(0, { image_url: media('scene-3.png'), image_prompt: 'Rain on the ferry deck.' }),
      scene(1, { image_url: media('scene-1.png'), image_prompt: 'The harbour lights fall behind.' }),
      scene(2, { image_url: media('scene-2.png'), image_prompt: 'A lighthouse on the headland.' }),
      scene(3, { image_url: media('scene-4.png'), image_prompt: 'Dawn at the far quay.', ...clip }),
    ]),
    otherFilm('6789a1c0f1e2d3c4b5a6978b', 'th-seed-orchard', 'The Orchard in Winter', daysAgo(60), [
      scene(0, { image_status: 'pending', image_prompt: 'Bare apple trees under snow.' }),
      scene(1, { image_status: 'pending', image_prompt: 'An old ladder against a trunk.' }),
    ]),
  ];
  // The summer film is narrated by the service's voice: its first shot has the narrator's line, not voiced yet.
  others[0].film.narration = { narration_mode: 'tts' };
  others[0].thread.messages = [
    { id: 'msg-marseille-1', role: 'user', content: 'Three shots of the old port in summer, with a narrator.', created_at: daysAgo(1.1) },
    { id: 'msg-marseille-2', role: 'assistant', content: 'Shot all three; the narrator opens the first one. Voice it when you are ready.', created_at: daysAgo(1) },
  ];
  // The orchard's long conversation: read 20 messages at a time, two long answers in three pieces each, and a last
  // answer that offers choices.
  const orchard = others[others.length - 1].thread;
  orchard.messages = orchardTranscript();
  orchard.pageSize = 20;
  // Its film has every setting of its own (model, depth, format, language), and no frames yet: its format can change.
  Object.assign(others[others.length - 1].film, { scenario_model: 'deep', ai_effort: 'medium', language: 'en' });
  // A film made in the storyboard editor (no story-chat thread): six scenes in every state a production screen shows,
  // a cast of three, a reference board with proposed slots, and a clip being made that is ready after a few polls.
  const street = {
    storyboard_id: SEED_STORYBOARD_ID,
    title: 'Rainy Street',
    status: 'ready',
    output_mode: 'video',
    aspect_ratio: '16:9',
    updated_at: daysAgo(0.1),
    scenes: [
      scene(0, {
        uid: 'scene-street-1', image_url: media('scene-3.png'), video_url: media('scene-4.mp4'), video_status: 'ready', has_video: true,
        image_prompt: 'Rain over a narrow street at night; neon signs ripple in the puddles.',
        video_prompt: 'Slow dolly along the wet pavement.', speakers: ['Mara'], in_frame: ['Mara'],
        dialogue: [{ speaker: 'Mara', text: 'He said he would wait by the bakery.' }],
        // Shot twice and drawn twice: the web card lists both takes and both frames; its shot is set.
        shot_type: 'wide-shot',
        in_film: true, asmr: false,
        takes: [
          { url: media('scene-4.mp4'), created_at: '2026-02-03T17:20:00Z', v: 1 },
          { url: media('scene-4.mp4') + '?take=2', created_at: '2026-02-03T17:30:00Z', v: 2 },
        ],
        frames: [
          { url: media('scene-3.png'), v: 1, current: true },
          { url: media('scene-1.png'), v: 2, current: false },
        ],
      }),
      scene(1, {
        uid: 'scene-street-2', image_url: media('scene-1.png'), video_status: 'running', duration: 4,
        image_prompt: 'Theo under a red umbrella outside the closed bakery.', video_prompt: 'The umbrella tilts back.',
        in_frame: ['Theo'],
      }),
      // Its clip was taken out after the footage check fell short: the agent's report, the check of the earlier
      // take and the takes to choose from stay (the preparation log shows them all).
      scene(2, {
        uid: 'scene-street-3', image_url: media('scene-2.png'),
        image_prompt: 'A tram passes; its windows light both faces for a moment.', video_prompt: 'Light sweeps left to right.',
        speakers: ['Theo'], in_frame: ['Mara', 'Theo'],
        agent_prep: {
          earlier_steps_hidden: 2,
          steps: [
            { step: 'cast_check', at: '2026-02-03T17:41:00Z', text: 'Mara and Theo both named in frame; Theo speaks.', violations: [] },
            {
              step: 'shot_plan', at: '2026-02-03T17:42:30Z',
              text: 'Two beats: the tram enters from the left, its light crosses Theo, then Mara.',
              violations: [{ rule: 'Keep the speaker in frame while he speaks', where: 'beat 2', fix: 'Hold on Theo until his line ends' }],
            },
          ],
        },
        agent_check: {
          ok: true, at: '2026-02-03T17:55:00Z', stale: true, identity: 'ok', dialogue: 'none',
          problems: ['The tram never reaches the right edge of the frame.'],
          blind: { planned: 4, on_screen: 1, partial: 2 },
          dynamics: { cuts: 2, cuts_per_min: 24, longest_static_s: 3.25 },
        },
        takes: [
          { url: media('scene-4.mp4'), created_at: '2026-02-03T17:50:00Z', current: false, v: 1 },
          { url: media('scene-4.mp4') + '?take=2', created_at: '2026-02-03T17:58:00Z', current: false, v: 2 },
          { older_takes_hidden: 1 },
        ],
      }),
      scene(3, {
        uid: 'scene-street-4', image_status: 'failed', image_prompt: 'Close on a dripping shop sign.',
        failure_reason: 'The model refused the frame: the sign\'s text reads as a trademark.',
      }),
      scene(4, {
        uid: 'scene-street-5', image_status: 'pending', image_prompt: 'The stray dog follows them to the corner.',
        in_frame: ['Pepper'],
      }),
      scene(5, {
        uid: 'scene-street-6', image_status: 'pending', duration: 6, image_prompt: 'Dawn: the street is dry and empty.',
      }),
    ],
    characters: [
      { uid: 'char-street-mara', name: 'Mara', description: 'Thirty, raincoat, quick to laugh.', image_url: media('still-1.png') },
      { uid: 'char-street-theo', name: 'Theo', description: 'A baker with flour on his sleeves.', portrait_url: media('still-2.png') },
      { uid: 'char-street-pepper', name: 'Pepper', description: 'A small wet stray dog.', image_status: 'pending' },
    ],
    board: {
      cards: [
        { id: 'ref-street-bakery', title: 'The bakery', image_url: media('scene-1.png'), asset_type: 'place', description: 'A corner bakery with a striped awning.' },
        { id: 'ref-street-umbrella', title: 'Red umbrella', image_url: media('still-2.png'), asset_type: 'prop', description: '' },
      ],
      slots: [
        { name: 'Tram', prompt: 'An old green tram with lit windows', asset_type: 'vehicle', scene_indices: [2] },
        { name: 'Shop sign', prompt: 'A hand-painted sign dripping with rain', asset_type: 'prop', scene_indices: [3] },
      ],
    },
  };
  // A film of a workflow the storyboard workspace cannot open: the list leaves its mode out, so it is offered as a
  // storyboard, and read_scenes refuses it with UNSUPPORTED_MODE. Its page on the site is /storyboards/<id>. Listed
  // after "Rainy Street" and older, so that one stays first.
  const unsupported = {
    storyboard_id: SEED_UNSUPPORTED_ID,
    title: 'Harbour Song',
    status: 'in_review',
    output_mode: 'music_clip',
    mode_unlisted: true,
    aspect_ratio: '9:16',
    updated_at: daysAgo(2),
    scenes: [scene(0, { uid: 'scene-song-1', image_url: media('scene-2.png'), image_prompt: 'The quay at dusk, in time with the song.' })],
  };
  // The account's reference library: 50 pictures of six types, their titles made of a subject and a look so that a
  // search finds a few ("tram" finds the trams of every look).
  const subjects = ['Tram', 'Bakery', 'Umbrella', 'Harbour', 'Lantern', 'Street', 'Dog', 'Ferry', 'Sign', 'Market'];
  const looks = ['at dusk', 'in the rain', 'at night', 'at dawn', 'in winter'];
  const types = ['location', 'prop', 'vehicle', 'style_reference', 'character', 'general'];
  const pictures = ['scene-1.png', 'scene-2.png', 'scene-3.png', 'scene-4.png', 'still-1.png', 'still-2.png'];
  const referenceLibrary = Array.from({ length: 50 }, (_, index) => ({
    id: `lib-seed-${index + 1}`,
    title: `${subjects[index % subjects.length]} ${looks[Math.floor(index / subjects.length)]}`,
    asset_type: types[index % types.length],
    description: `Reference picture ${index + 1} of the library.`,
    image_url: media(pictures[index % pictures.length]),
  }));
  // The styles a new film may take, each with a picture (the last also with a clip) on the media route.
  const styles = [
    ['Cinematic', 'cinematic', 'scene-1.png'], ['Watercolour', 'watercolour', 'scene-2.png'],
    ['Film noir', 'noir', 'scene-3.png'], ['Clay', 'clay', 'still-1.png'], ['Storybook', 'storybook', 'still-2.png'],
    ['Documentary', 'documentary', 'scene-4.png'],
  ].map(([name, slug, picture]) => ({ name, slug, label: name, thumbnail_url: media(picture) }));
  styles[styles.length - 1].video_url = media('scene-4.mp4');
  // The account's worlds: the first film is linked to the harbour's, which holds its keeper, her lighthouse and a
  // locked lamp; the other two are not linked to any film.
  const filmWorlds = {
    worlds: [
      { id: 'world-seed-town', name: 'Old Town', description: 'Cobbled lanes, a bakery and the tram line.', entries: [] },
      {
        id: SEED_WORLD_ID, name: 'The Harbour', description: 'A fishing harbour on a cold coast and the people who wait there.',
        entries: [
          { id: 'entity-seed-ada', kind: 'character', name: 'Ada', description: 'The lighthouse keeper, sixty, weathered and calm.', current_url: media('still-1.png'), locked: true },
          { id: 'entity-seed-lighthouse', kind: 'place', name: 'The lighthouse', description: 'White tower on the headland, its lamp lit at dusk.', current_url: media('scene-2.png') },
          { id: 'entity-seed-cottage', kind: 'place', name: 'Keeper\u2019s cottage', description: 'One warm window in the storm.', canon_url: media('scene-3.png') },
          { id: 'entity-seed-boat', kind: 'prop', name: 'The last boat', description: '', current_url: media('scene-4.png') },
        ],
      },
      { id: 'world-seed-orchard', name: 'Winter Orchard', description: '', entries: [] },
    ],
    links: { [SEED_FILM_ID]: SEED_WORLD_ID },
  };
  return { film, thread, director, library, others, street, unsupported, styles, filmWorlds, referenceLibrary };
}

// A conversation of 120 messages, the person and the director in turn, as the orchard's thread holds it.
export const ORCHARD_TRANSCRIPT_LENGTH = 120;
export function orchardTranscript() {
  const messages = [];
  for (let number = 1; number <= ORCHARD_TRANSCRIPT_LENGTH; number += 1) {
    const person = number % 2 === 1;
    const message = {
      id: `msg-orchard-${number}`,
      role: person ? 'user' : 'assistant',
      content: person
        ? `Note ${number}: the ladder should lean a little more to the left.`
        : `Answer ${number}: I moved the ladder and kept the **snow** on the branches.`,
      created_at: new Date(Date.UTC(2025, 10, 1, 9, 0, number)).toISOString(),
    };
    if (number === 60 || number === 118) {
      message.content = `Answer ${number}: here is the whole plan for the orchard, scene by scene. `;
      message.pieces = [
        'First the trees at dawn, bare and blue under the snow, with the ladder against the oldest trunk. ',
        'Then the keeper climbs it, and from the top the whole valley opens up below.',
      ];
    }
    if (number === ORCHARD_TRANSCRIPT_LENGTH)
      message.content = 'Which light do you want for the last scene?\n[choices: Cold dawn | Warm dusk]';
    messages.push(message);
  }
  return messages;
}

let seeded = false;

// The seeded account's creation tools: the service's own generation tools (pictures, clips, music, speech) with
// their job status tool, each priced before it is charged, as the hosted service serves them (a price named both as
// the sentence with its expected cost and as the credit quote a portrait's price check reads); the storyboard's own
// tools stay as they are. The music tool takes every control's property (lyrics, style, voice), so the Music
// form's Advanced mode and its lyrics writer are there to try.
export const SEED_GENERATION_SCENARIO = {
  rawGenerationTools: true, generationPrice: 8, videoPromptName: 'prompt', storyboardRunTools: false,
  generationQuoteForm: 'messageAndCreditQuote', musicToolSchema: 'full',
};

// Puts the seeded state in place for the account in effect (the films are replaced; the thread and the director
// join what is there, replacing an earlier seed's) and, given the stand-in's state, switches its creation tools on.
// Returns what it added, counted.
export function applySeed(mediaBase, state) {
  if (state) {
    const problems = state.applyScenario(SEED_GENERATION_SCENARIO);
    if (problems.length > 0) throw new Error(`the seed's scenario: ${problems.join('; ')}`);
  }
  const { film, thread, director, library, others, street, unsupported, styles, filmWorlds, referenceLibrary } = seedContent(mediaBase);
  replaceFilms([film, ...others.map((other) => other.film), street, unsupported]);
  setSeedMediaBase(mediaBase);
  replaceFilmWorlds(filmWorlds);
  replaceStyles(styles);
  replaceReferenceLibrary(referenceLibrary);
  addRunningRender({
    storyboard_id: street.storyboard_id, uid: 'scene-street-2', key: 'video_status', readyAfter: SEED_STORYBOARD_RENDER_POLLS,
    media: { video_url: `${mediaBase}/media/seed/scene-4.mp4` },
  });
  // Each thread goes in front of the list: the first film's last, so that it leads.
  for (const other of [...others].reverse()) addChatThread(other.thread);
  addChatThread(thread);
  addDirector(director.agent, director.passport);
  noteFilmAgent(film.storyboard_id, director.agent.id);
  setGenerations(library);
  // The assembly of a film is priced in advance, as the service prices it.
  setPaidActionPrice('export_film', { credits: SEED_ASSEMBLY_CREDITS });
  seeded = true;
  return {
    films: 3 + others.length, scenes: film.scenes.length, threads: 1 + others.length, messages: thread.messages.length,
    directors: 1, library: library.length, worlds: filmWorlds.worlds.length,
  };
}

// POST /__seed (loopback only): applies the seed; {"mediaBase": "https://127.0.0.1:<port>"} names where its media
// links point (default: the listener the stand-in was started to seed on, else the address this request came to).
// GET says whether the seed is in place.
export function seedRoutes({ state }) {
  state.onReset(() => {
    seeded = false;
  });
  let requestBase;
  const route = featureControlRoute('/__seed', {
    show: () => ({ seeded }),
    apply: (body) => {
      const mediaBase = body.mediaBase ?? state.describe?.()?.seedMediaBase ?? requestBase;
      if (typeof mediaBase !== 'string' || !/^https?:\/\/[^/]+$/.test(mediaBase))
        throw new SteeringRefusal('mediaBase must be a scheme and host without a path');
      return applySeed(mediaBase, state);
    },
  });
  // The address the request came to, for a stand-in that does not know its listeners (in process).
  return (req, res, next) => {
    requestBase = `${req.protocol}://${req.headers.host}`;
    route(req, res, next);
  };
}
