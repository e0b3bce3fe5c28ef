/*
 * Control interface of the libmpv test double.
 *
 * The double exports the libmpv client functions the add-on uses (declared
 * by <mpv/client.h>) plus these lmd_* functions, through which tests script
 * its behaviour and read back what the add-on did. Handles are named by the
 * small id the double gives them (1, 2, 3... since the last lmd_reset), the
 * same id the call log shows.
 *
 * This header deliberately needs no mpv header, so the helper add-on can
 * include it without libmpv's development files.
 */
#ifndef LUMERACK_LIBMPV_DOUBLE_H
#define LUMERACK_LIBMPV_DOUBLE_H

/* Only the double itself exports; code that loads it at run time (the
 * helper add-on) includes this header just for the signatures. */
#if defined(_WIN32) && defined(LMD_BUILDING_DOUBLE)
#define LMD_EXPORT __declspec(dllexport)
#elif defined(_WIN32)
#define LMD_EXPORT
#else
#define LMD_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the log, every scripted behaviour and the records of handles that
 * were destroyed. Ids start again at 1 unless handles are still alive, in
 * which case numbering goes on past them. Returns the number of live
 * handles, which a clean test expects to be 0. */
LMD_EXPORT int lmd_reset(void);

/* The next `count` calls of mpv_create return NULL. */
LMD_EXPORT void lmd_set_create_null(int count);

/* Status mpv_initialize returns (0 until set; a status forced with
 * lmd_force_status("mpv_initialize", ...) wins over it). */
LMD_EXPORT void lmd_set_initialize_status(int status);

/* Makes every later call of the mpv function named `fn` (e.g.
 * "mpv_command_async") return `status`: a negative one fails the call
 * before it does any work (no value stored, no event queued), one >= 0
 * lets it work and is returned instead of 0. Applies to mpv_initialize, mpv_set_option,
 * mpv_set_option_string, mpv_set_property_string, mpv_get_property and
 * mpv_command_async. Returns 0, or -1 for a name the double cannot force. */
LMD_EXPORT int lmd_force_status(const char *fn, int status);

/* Forgets the forced status of `fn`, or of every function when fn is NULL. */
LMD_EXPORT void lmd_clear_status(const char *fn);

/* The `error` field of the MPV_EVENT_COMMAND_REPLY events queued by later
 * successful mpv_command_async calls (0 until set). */
LMD_EXPORT void lmd_set_reply_error(int error);

/* Queues `count` events with the given mpv_event_id on a live handle, then
 * fires one wake-up on the calling thread as libmpv does when an event
 * arrives. Returns the number queued, or -1 when the handle is not alive. */
LMD_EXPORT int lmd_queue_events(int handle_id, int count, int event_id);

/* Number of queued events not yet taken by mpv_wait_event, -1 if the handle
 * is not alive. */
LMD_EXPORT int lmd_pending_events(int handle_id);

/* Fires `per_thread` wake-ups from each of `threads` new threads, joins them
 * and returns how many wake-up callback invocations that made (0 while no
 * callback is set), or -1 when the handle is not alive. */
LMD_EXPORT long lmd_fire_wakeups(int handle_id, int threads, int per_thread);

/* The next call of the mpv function `fn` starts `threads` threads that each
 * fire `per_thread` wake-ups at the handle of that call while the call does
 * its work; they are joined before the call returns. mpv_create aims them
 * at the handle it creates, mpv_free at the newest live handle. Returns 0,
 * or -1 for a name that is not one of the eleven functions. */
LMD_EXPORT int lmd_wakeups_during(const char *fn, int threads, int per_thread);

/* Every later mpv_terminate_destroy first fires `per_thread` wake-ups from
 * each of `threads` threads (joined) before the handle goes away. */
LMD_EXPORT void lmd_terminate_wakeups(int threads, int per_thread);

/* Starts `threads` threads that keep firing wake-ups at the handle, with a
 * yield between calls, until lmd_stop_storm or mpv_terminate_destroy.
 * Returns 0, or -1 when the handle is not alive. */
LMD_EXPORT int lmd_start_storm(int handle_id, int threads);

/* Stops and joins the storm threads of a live handle; returns how many were
 * stopped, -1 when the handle is not alive. */
LMD_EXPORT int lmd_stop_storm(int handle_id);

/* The call log as a JSON array text; release it with lmd_free_text. */
LMD_EXPORT char *lmd_log_json(void);
LMD_EXPORT void lmd_free_text(char *text);
LMD_EXPORT void lmd_clear_log(void);

LMD_EXPORT int lmd_live_handles(void);

/* Id of the newest handle created since the last reset, 0 if none. */
LMD_EXPORT int lmd_last_handle_id(void);

/* Wake-up callback invocations on a handle since it was created (kept after
 * it is destroyed, until the next reset), -1 for an unknown id. */
LMD_EXPORT long lmd_callback_count(int handle_id);

/* Strings handed out by mpv_get_property and not yet given to mpv_free. */
LMD_EXPORT int lmd_unfreed_strings(void);

/* Number of the calling thread, as the log's "thread" field shows it. */
LMD_EXPORT int lmd_current_thread(void);

#ifdef __cplusplus
}
#endif

#endif
