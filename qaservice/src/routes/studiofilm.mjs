// A film made for opening in the Studio, listed with its clip count and a poster: two scenes not shot yet, then
// three shot scenes (numbers 3 to 5) whose
// clips and narration are media fixtures on this stand-in's own media route (/media/<name>), so that a client
// downloads real, tiny files from the loopback address it reached the control route on.
//
//   POST /__studio-film  (loopback only) {"storyboard_id"?: "studio-film", "title"?: "Harbour",
//                        "aspect_ratio"?: "9:16", "narration"?: {metadata members, as POST /__storyboard takes}}
//                        replaces the workspace's films with this one and answers {"film": {...}}
//
// The shot scenes: uid "studio-a-one" (pos 2, /media/clip.mp4, cuts [[0.5, 1.5]], narration offset 0.5),
// "studio-b-two" (pos 3, /media/video-only.mp4) and "studio-c-three" (pos 4, /media/black-start.mp4), each narrated
// by /media/audio.mp3. A failing download of one scene is a media rule on its clip's path (POST /__media/rules
// {"path": "/media/black-start.mp4", "status": 500} fails scene 5); a failing trim save is
// POST /__scene-writes {"failEditOnce": true}.
import express from 'express';

import { isLoopback } from '../control.mjs';
import { replaceFilms } from '../tools/storyboard.mjs';

export const STUDIO_FILM_CLIPS = ['clip.mp4', 'video-only.mp4', 'black-start.mp4'];

export function studioFilm(base, body = {}) {
  const media = (name) => `${base}/media/${name}`;
  const shot = (uid, pos, clip, extra = {}) => ({
    uid, pos, has_video: true, video_status: 'ready', video_url: media(clip),
    narration_url: media('audio.mp3'), narration_status: 'ready', ...extra,
  });
  return {
    storyboard_id: typeof body.storyboard_id === 'string' ? body.storyboard_id : 'studio-film',
    title: typeof body.title === 'string' ? body.title : 'Harbour',
    aspect_ratio: typeof body.aspect_ratio === 'string' ? body.aspect_ratio : '9:16',
    narration: body.narration ?? {},
    // As list_films lists it: its three clips and a poster.
    with_video: STUDIO_FILM_CLIPS.length,
    thumbnail_url: media('seed/scene-2.png'),
    scenes: [
      { uid: 'studio-unshot-1', pos: 0 },
      { uid: 'studio-unshot-2', pos: 1 },
      shot('studio-a-one', 2, STUDIO_FILM_CLIPS[0], { cuts: [[0.5, 1.5]], narration_offset: 0.5 }),
      shot('studio-b-two', 3, STUDIO_FILM_CLIPS[1]),
      shot('studio-c-three', 4, STUDIO_FILM_CLIPS[2]),
    ],
  };
}

export function studioFilmRoutes() {
  const router = express.Router();
  router.post('/__studio-film', (req, res) => {
    if (!isLoopback(req.socket.remoteAddress)) {
      res.status(403).json({ error: 'forbidden' });
      return;
    }
    let body;
    try {
      body = JSON.parse(req.bodyText || '{}');
    } catch {
      res.status(400).json({ error: 'bad_json' });
      return;
    }
    if (body === null || typeof body !== 'object' || Array.isArray(body)) {
      res.status(400).json({ error: 'bad_body' });
      return;
    }
    const film = studioFilm(`http://${req.headers.host}`, body);
    replaceFilms([film]);
    res.json({ film });
  });
  return router;
}
