/*
 * A stand-in for libmpv that the add-on's own binary loads in tests.
 *
 * It is built under libmpv's file name (libmpv.so.2 / libmpv-2.dll) and
 * implements the eleven client functions the add-on calls with libmpv's
 * signatures. Every call is written to a call log; tests script failures,
 * events and wake-ups through the lmd_* functions of libmpv_double.h.
 *
 * The wake-up behaviour copies the guarantees libmpv gives, because those
 * are what the add-on relies on: every wake-up runs under a per-handle
 * mutex, mpv_set_wakeup_callback takes that mutex too, so once it returns
 * an old callback is neither running nor will it run again.
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L
#endif

#include <mpv/client.h>

#ifndef LMD_BUILDING_DOUBLE
#define LMD_BUILDING_DOUBLE
#endif
#include "libmpv_double.h"
#include "double_window.h"

#include <inttypes.h>
#include <pthread.h>
#include <sched.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* ------------------------------------------------------------------ */
/* Small utilities                                                      */

static void *checked_alloc(size_t size)
{
    /* The memory is zeroed, and callers rely on it for NULL links and zero counts. A size of 0
       becomes 1, since calloc may answer 0 with NULL. */
    void *p = calloc(1, size ? size : 1);
    if (!p) {
        /* A test double that silently loses state would lie; stop instead. */
        fputs("libmpv double: out of memory\n", stderr);
        abort();
    }
    return p;
}

static char *copy_text(const char *s)
{
    size_t n = strlen(s) + 1;
    char *copy = checked_alloc(n);
    memcpy(copy, s, n);
    return copy;
}

/* Growable text, used to build JSON. */
typedef struct text {
    char *data;
    size_t len, cap;
} text;

static void text_reserve(text *t, size_t extra)
{
    /* Keeps room for the terminating NUL as well. Capacity starts at 64 and doubles: with len 60
       and extra 10, 71 bytes are needed, so 64 grows to 128. */
    if (t->len + extra + 1 <= t->cap)
        return;
    size_t cap = t->cap ? t->cap : 64;
    while (cap < t->len + extra + 1)
        cap *= 2;
    char *grown = realloc(t->data, cap);
    if (!grown) {
        fputs("libmpv double: out of memory\n", stderr);
        abort();
    }
    t->data = grown;
    t->cap = cap;
}

static void text_add(text *t, const char *s)
{
    size_t n = strlen(s);
    text_reserve(t, n);
    memcpy(t->data + t->len, s, n + 1);
    t->len += n;
}

static void text_addf(text *t, const char *format, ...)
{
    /* Output beyond 127 characters is cut off, so strings of unknown length go through text_add or
       text_add_json_string instead. */
    char buf[128];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    text_add(t, buf);
}

static void text_add_json_string(text *t, const char *s)
{
    if (!s) {
        text_add(t, "null");
        return;
    }
    text_add(t, "\"");
    for (const unsigned char *p = (const unsigned char *)s; *p; p++) {
        if (*p == '"' || *p == '\\')
            text_addf(t, "\\%c", *p);
        else if (*p < 0x20)
            text_addf(t, "\\u%04x", *p);
        else {
            char one[2] = { (char)*p, 0 };
            text_add(t, one);
        }
    }
    text_add(t, "\"");
}

static char *text_take(text *t)
{
    /* Hands the buffer to the caller, who frees it, and leaves the text empty. An untouched text
       still yields an allocated empty string. */
    if (!t->data)
        return copy_text("");
    char *data = t->data;
    t->data = NULL;
    t->len = t->cap = 0;
    return data;
}

/* Threads are numbered in the order they first touch the double, so logs
 * of different runs compare and a test can tell its own thread apart. */
static atomic_int g_next_thread_number = 1;
/* 0 means not numbered yet, which is why the shared counter starts at 1. */
static _Thread_local int t_thread_number;

int lmd_current_thread(void)
{
    if (!t_thread_number)
        t_thread_number = atomic_fetch_add(&g_next_thread_number, 1);
    return t_thread_number;
}

/* ------------------------------------------------------------------ */
/* The functions the double knows, for forced statuses and bursts       */

enum fn_index {
    FN_CREATE,
    FN_INITIALIZE,
    FN_TERMINATE_DESTROY,
    FN_SET_OPTION,
    FN_SET_OPTION_STRING,
    FN_SET_PROPERTY_STRING,
    FN_GET_PROPERTY,
    FN_FREE,
    FN_COMMAND_ASYNC,
    FN_SET_WAKEUP_CALLBACK,
    FN_WAIT_EVENT,
    FN_COUNT
};

/* The order must match fn_index: fn_lookup returns the position found here, and set_string logs
   the name at its index. */
static const char *const k_fn_names[FN_COUNT] = {
    "mpv_create",           "mpv_initialize",          "mpv_terminate_destroy",
    "mpv_set_option",       "mpv_set_option_string",   "mpv_set_property_string",
    "mpv_get_property",     "mpv_free",                "mpv_command_async",
    "mpv_set_wakeup_callback", "mpv_wait_event",
};

/* Only functions that return a status can be forced to fail. */
static const int k_fn_forceable[FN_COUNT] = {
    [FN_INITIALIZE] = 1,         [FN_SET_OPTION] = 1,
    [FN_SET_OPTION_STRING] = 1,  [FN_SET_PROPERTY_STRING] = 1,
    [FN_GET_PROPERTY] = 1,       [FN_COMMAND_ASYNC] = 1,
};

static int fn_lookup(const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < FN_COUNT; i++)
        if (strcmp(k_fn_names[i], name) == 0)
            return i;
    return -1;
}

/* ------------------------------------------------------------------ */
/* Handles                                                              */

typedef struct queued_event {
    int event_id;
    int error;
    uint64_t reply_userdata;
    struct queued_event *next;
} queued_event;

/* Options and properties share one list, so mpv_get_property reads back what the option and
   property setters stored. The entry owns both strings. */
typedef struct option_entry {
    char *name;
    char *value;
    struct option_entry *next;
} option_entry;

/* Outlives its handle so callback counts stay readable after destruction. */
typedef struct handle_record {
    int id;
    mpv_handle *handle; /* NULL once destroyed */
    int users;          /* lmd_* calls and bursts using the handle */
    atomic_long callbacks;
    struct handle_record *next;
} handle_record;

/* Each mutex guards the fields that follow it in its group. current and payload have no lock, so
   one thread at a time may wait for events on a handle. */
struct mpv_handle {
    int id;
    handle_record *record;

    pthread_mutex_t callback_lock;
    void (*callback)(void *);
    void *callback_ctx;

    pthread_mutex_t queue_lock;
    pthread_cond_t queue_ready;
    queued_event *queue_head, *queue_tail;
    int queue_length;

    pthread_mutex_t options_lock;
    option_entry *options;

    /* What mpv_wait_event returned last; valid until its next call. */
    mpv_event current;
    union {
        mpv_event_command command;
        mpv_event_property property;
        mpv_event_log_message log;
        mpv_event_start_file start_file;
        mpv_event_end_file end_file;
        mpv_event_client_message client;
        mpv_event_hook hook;
    } payload;

    pthread_mutex_t storm_lock;
    /* Atomic because the storm threads poll it without storm_lock; taking that lock would deadlock
       with storm_stop_all, which holds it while joining them. */
    atomic_int storm_stop;
    pthread_t *storm_threads;
    int storm_count;
};

/* Global state. Lock order: callback_lock may be held while taking
 * g_log_lock, never the other way round; g_lock is never taken while a
 * callback_lock is held. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
/* Shared by all handles, so each mpv_terminate_destroy that wakes from it checks the users of its
   own record again. */
static pthread_cond_t g_users_gone = PTHREAD_COND_INITIALIZER;
static handle_record *g_records;
static int g_next_id = 1;
static int g_last_id;
static int g_live;
static int g_create_null;
static int g_initialize_status;
static int g_reply_error;
/* A flag apart from the status, since 0 is a status that can be forced too. */
static int g_forced_set[FN_COUNT];
static int g_forced_status[FN_COUNT];
/* The first call of the function uses these up, whereas the terminate pair below applies to each
   destroyed handle until it is set again or lmd_reset runs. */
static int g_during_threads[FN_COUNT];
static int g_during_per_thread[FN_COUNT];
static int g_terminate_threads;
static int g_terminate_per_thread;

static pthread_mutex_t g_log_lock = PTHREAD_MUTEX_INITIALIZER;
static char **g_log;
static size_t g_log_len, g_log_cap;

static pthread_mutex_t g_strings_lock = PTHREAD_MUTEX_INITIALIZER;
static char **g_strings;
static size_t g_strings_len, g_strings_cap;

static handle_record *find_record(int id)
{
    for (handle_record *r = g_records; r; r = r->next)
        if (r->id == id)
            return r;
    return NULL;
}

/* Pins a live handle for an lmd_* call so mpv_terminate_destroy on another
 * thread waits instead of freeing it underneath. */
static mpv_handle *acquire_handle_locked(handle_record *r)
{
    /* The caller holds g_lock, which makes the check and the count one step: mpv_terminate_destroy
       either sees this user or has already cleared the handle field. */
    if (!r || !r->handle)
        return NULL;
    r->users++;
    return r->handle;
}

static mpv_handle *acquire_handle(int id)
{
    /* A non-NULL result has to be given back once, through release_handle or burst_join; otherwise
       mpv_terminate_destroy waits forever. */
    pthread_mutex_lock(&g_lock);
    mpv_handle *h = acquire_handle_locked(find_record(id));
    pthread_mutex_unlock(&g_lock);
    return h;
}

static void release_handle(mpv_handle *h)
{
    pthread_mutex_lock(&g_lock);
    if (--h->record->users == 0)
        pthread_cond_broadcast(&g_users_gone);
    pthread_mutex_unlock(&g_lock);
}

/* ------------------------------------------------------------------ */
/* Wake-ups                                                             */

static int fire_wakeup(mpv_handle *h)
{
    int fired = 0;
    /* Holding the lock through the call makes mpv_set_wakeup_callback wait for a running callback
       to finish. The callback must therefore not set a callback on the same handle, as the lock is
       not recursive. */
    pthread_mutex_lock(&h->callback_lock);
    if (h->callback) {
        h->callback(h->callback_ctx);
        atomic_fetch_add(&h->record->callbacks, 1);
        fired = 1;
    }
    pthread_mutex_unlock(&h->callback_lock);
    return fired;
}

/* K threads firing N wake-ups each at one handle; the handle stays pinned
 * until the burst is joined. */
typedef struct burst {
    mpv_handle *handle;
    int per_thread;
    atomic_long fired;
    pthread_t *threads;
    int started;
} burst;

static void *burst_thread(void *arg)
{
    burst *b = arg;
    /* A round that finds no callback set uses up its turn without counting as fired, so the total
       can be below threads times per_thread. */
    for (int i = 0; i < b->per_thread; i++)
        if (fire_wakeup(b->handle))
            atomic_fetch_add(&b->fired, 1);
    return NULL;
}

/* The caller has already pinned `h` once for this burst. */
static burst *burst_start_pinned(mpv_handle *h, int threads, int per_thread)
{
    burst *b = checked_alloc(sizeof *b);
    b->handle = h;
    b->per_thread = per_thread;
    b->threads = checked_alloc(sizeof(pthread_t) * (size_t)(threads > 0 ? threads : 1));
    /* A thread that cannot be created is left out: started stays where it is and the next thread
       takes that slot, so the first started entries are the ones to join. */
    for (int i = 0; i < threads; i++)
        if (pthread_create(&b->threads[b->started], NULL, burst_thread, b) == 0)
            b->started++;
    return b;
}

static long burst_join(burst *b)
{
    if (!b)
        return 0;
    for (int i = 0; i < b->started; i++)
        pthread_join(b->threads[i], NULL);
    /* The total is final once the threads are joined. The pin may go now as well, because no
       thread of the burst uses the handle any more. */
    long fired = atomic_load(&b->fired);
    release_handle(b->handle);
    free(b->threads);
    free(b);
    return fired;
}

/* Takes the burst lmd_wakeups_during armed for `fn`, if any: it is used
 * up by this one call. */
static int during_take(enum fn_index fn, int *per_thread)
{
    /* Reading and clearing under one lock keeps two simultaneous calls of the same function from
       both taking the burst. */
    pthread_mutex_lock(&g_lock);
    int threads = g_during_threads[fn];
    *per_thread = g_during_per_thread[fn];
    g_during_threads[fn] = g_during_per_thread[fn] = 0;
    pthread_mutex_unlock(&g_lock);
    return threads;
}

/* Starts the armed burst of `fn` at `h`, which the calling mpv function
 * owns for the duration of the call. */
static burst *during_begin(enum fn_index fn, mpv_handle *h)
{
    int per_thread, threads = during_take(fn, &per_thread);
    if (threads <= 0)
        return NULL;
    pthread_mutex_lock(&g_lock);
    h->record->users++;
    pthread_mutex_unlock(&g_lock);
    return burst_start_pinned(h, threads, per_thread);
}

/* For mpv_free, which names no handle: aims at the newest live one. */
static burst *during_begin_newest(enum fn_index fn)
{
    int per_thread, threads = during_take(fn, &per_thread);
    if (threads <= 0)
        return NULL;
    mpv_handle *target = NULL;
    /* The newest live handle is found and pinned under one lock, so it cannot go in between. With
       no live handle the armed burst is used up and nothing fires. */
    pthread_mutex_lock(&g_lock);
    for (handle_record *r = g_records; r && !target; r = r->next)
        target = acquire_handle_locked(r); /* the list is newest first */
    pthread_mutex_unlock(&g_lock);
    return target ? burst_start_pinned(target, threads, per_thread) : NULL;
}

static void *storm_thread(void *arg)
{
    mpv_handle *h = arg;
    /* The flag is read between wake-ups, so a stop waits for the current callback to return. The
       yield gives other threads a chance at callback_lock. */
    while (!atomic_load(&h->storm_stop)) {
        fire_wakeup(h);
        sched_yield();
    }
    return NULL;
}

static int storm_stop_all(mpv_handle *h)
{
    pthread_mutex_lock(&h->storm_lock);
    atomic_store(&h->storm_stop, 1);
    int stopped = h->storm_count;
    for (int i = 0; i < h->storm_count; i++)
        pthread_join(h->storm_threads[i], NULL);
    free(h->storm_threads);
    h->storm_threads = NULL;
    h->storm_count = 0;
    /* Cleared after the joins so that a later storm can run. Cleared any earlier, a thread might
       miss the stop and its join would not end. */
    atomic_store(&h->storm_stop, 0);
    pthread_mutex_unlock(&h->storm_lock);
    return stopped;
}

/* ------------------------------------------------------------------ */
/* Event queue                                                          */

static void queue_push(mpv_handle *h, int event_id, int error, uint64_t reply_userdata)
{
    /* Appends the event and wakes threads blocked in queue_pop. The wake-up callback is not run
       from here; callers do that with fire_wakeup after pushing. */
    queued_event *e = checked_alloc(sizeof *e);
    e->event_id = event_id;
    e->error = error;
    e->reply_userdata = reply_userdata;
    pthread_mutex_lock(&h->queue_lock);
    if (h->queue_tail)
        h->queue_tail->next = e;
    else
        h->queue_head = e;
    h->queue_tail = e;
    h->queue_length++;
    pthread_cond_broadcast(&h->queue_ready);
    pthread_mutex_unlock(&h->queue_lock);
}

static void deadline_after(struct timespec *ts, double seconds)
{
    /* pthread_cond_timedwait takes an absolute time, and a condition variable with default
       attributes measures it on CLOCK_REALTIME. */
    clock_gettime(CLOCK_REALTIME, ts);
    double whole = (double)(long long)seconds;
    /* With 1.75 seconds and a clock at half a second, whole is 1 and the nanoseconds add up to
       1250000000, which carries into one more second and 250000000. A tv_nsec of 1000000000 or
       more would be invalid. */
    ts->tv_sec += (time_t)whole;
    ts->tv_nsec += (long)((seconds - whole) * 1e9);
    if (ts->tv_nsec >= 1000000000L) {
        ts->tv_sec++;
        ts->tv_nsec -= 1000000000L;
    }
}

/* Waits like libmpv: not at all for 0, up to `timeout` seconds when
 * positive, without limit when negative. */
static queued_event *queue_pop(mpv_handle *h, double timeout)
{
    struct timespec deadline;
    /* The deadline is fixed once, so repeated wakings do not extend the wait. The cap of a million
       seconds keeps huge timeouts within time_t. */
    if (timeout > 0)
        deadline_after(&deadline, timeout > 1e6 ? 1e6 : timeout);
    pthread_mutex_lock(&h->queue_lock);
    /* The queue is checked again after each waking, since a condition variable may wake for no
       reason or another thread may have taken the event. A timeout of 0 skips the loop and takes
       what is there. */
    while (!h->queue_head && timeout != 0) {
        if (timeout < 0)
            pthread_cond_wait(&h->queue_ready, &h->queue_lock);
        else if (pthread_cond_timedwait(&h->queue_ready, &h->queue_lock, &deadline) != 0)
            break;
    }
    queued_event *e = h->queue_head;
    if (e) {
        h->queue_head = e->next;
        /* An empty queue needs a NULL tail as well, because queue_push decides by it whether there
           is an event to link to. */
        if (!h->queue_head)
            h->queue_tail = NULL;
        h->queue_length--;
    }
    pthread_mutex_unlock(&h->queue_lock);
    return e;
}

/* Events that carry data get a zeroed payload with empty strings, so code
 * reading event->data finds valid memory as it would with libmpv. */
static void *event_payload(mpv_handle *h, int event_id)
{
    /* The result points into the handle, so it is not for the caller to free, and clearing the
       union ends the previous event's data. */
    memset(&h->payload, 0, sizeof h->payload);
    switch (event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        h->payload.command.result.format = MPV_FORMAT_NONE;
        return &h->payload.command;
    case MPV_EVENT_GET_PROPERTY_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_PROPERTY_CHANGE:
        h->payload.property.name = "";
        h->payload.property.format = MPV_FORMAT_NONE;
        return &h->payload.property;
    case MPV_EVENT_LOG_MESSAGE:
        h->payload.log.prefix = h->payload.log.level = h->payload.log.text = "";
        return &h->payload.log;
    case MPV_EVENT_START_FILE:
        return &h->payload.start_file;
    case MPV_EVENT_END_FILE:
        return &h->payload.end_file;
    case MPV_EVENT_CLIENT_MESSAGE:
        return &h->payload.client;
    case MPV_EVENT_HOOK:
        h->payload.hook.name = "";
        return &h->payload.hook;
    default:
        return NULL;
    }
}

/* ------------------------------------------------------------------ */
/* Option map                                                           */

static void options_put(mpv_handle *h, const char *name, const char *value)
{
    /* Setting a name again replaces its value, so each name has one entry. Callers make sure that
       neither string is NULL. */
    pthread_mutex_lock(&h->options_lock);
    option_entry *e = h->options;
    while (e && strcmp(e->name, name) != 0)
        e = e->next;
    if (!e) {
        e = checked_alloc(sizeof *e);
        e->name = copy_text(name);
        e->next = h->options;
        h->options = e;
    }
    free(e->value);
    e->value = copy_text(value);
    pthread_mutex_unlock(&h->options_lock);
}

static char *options_copy(mpv_handle *h, const char *name)
{
    /* Returns a copy for the caller to free, because the entry's own text may be replaced once the
       lock is dropped. NULL means the name was not set. */
    char *copy = NULL;
    pthread_mutex_lock(&h->options_lock);
    for (option_entry *e = h->options; e; e = e->next)
        if (strcmp(e->name, name) == 0) {
            copy = copy_text(e->value);
            break;
        }
    pthread_mutex_unlock(&h->options_lock);
    return copy;
}

/* ------------------------------------------------------------------ */
/* Strings handed to the caller                                         */

static void strings_track(char *s)
{
    pthread_mutex_lock(&g_strings_lock);
    if (g_strings_len == g_strings_cap) {
        g_strings_cap = g_strings_cap ? g_strings_cap * 2 : 16;
        char **grown = realloc(g_strings, g_strings_cap * sizeof *g_strings);
        if (!grown)
            abort();
        g_strings = grown;
    }
    g_strings[g_strings_len++] = s;
    pthread_mutex_unlock(&g_strings_lock);
}

static int strings_untrack(const void *s)
{
    /* Compares addresses without reading through s, so a pointer from elsewhere is simply not
       found. Freeing a found string is left to mpv_free. */
    int found = 0;
    pthread_mutex_lock(&g_strings_lock);
    for (size_t i = 0; i < g_strings_len; i++)
        if (g_strings[i] == s) {
            /* The last entry fills the gap, as order does not matter: taking a from a, b, c leaves
               c, b. */
            g_strings[i] = g_strings[--g_strings_len];
            found = 1;
            break;
        }
    pthread_mutex_unlock(&g_strings_lock);
    return found;
}

/* ------------------------------------------------------------------ */
/* Call log                                                             */

typedef struct call_record {
    text args;
    int arg_count;
    text extra;
} call_record;

static void arg_separator(call_record *c)
{
    /* The first argument finds the count at 0 and gets no comma; later ones get one before them. */
    if (c->arg_count++)
        text_add(&c->args, ",");
}

static void arg_string(call_record *c, const char *s)
{
    arg_separator(c);
    text_add_json_string(&c->args, s);
}

static void arg_number(call_record *c, long long n)
{
    arg_separator(c);
    text_addf(&c->args, "%lld", n);
}

static void arg_real(call_record *c, double d)
{
    arg_separator(c);
    /* 17 significant digits are enough to read the same double back. */
    text_addf(&c->args, "%.17g", d);
}

/* Pointers are logged as hex text, NULL as null. */
static void arg_pointer(call_record *c, const void *p)
{
    arg_separator(c);
    if (p)
        text_addf(&c->args, "\"0x%llx\"", (unsigned long long)(uintptr_t)p);
    else
        text_add(&c->args, "null");
}

static void extra_string(call_record *c, const char *key, const char *value)
{
    text_addf(&c->extra, ",\"%s\":", key);
    text_add_json_string(&c->extra, value);
}

static void extra_raw(call_record *c, const char *key, const char *json)
{
    text_addf(&c->extra, ",\"%s\":%s", key, json);
}

/* `handle_id` 0 logs null; `ret_json` is the JSON text of the result. */
static void log_call(call_record *c, const char *fn, int handle_id, const char *ret_json)
{
    /* Builds one object, such as
       {"fn":"mpv_free","h":null,"args":[null],"ret":null,"thread":1,"known":true}. The texts of c
       are freed on the way, so it must not be used again. Callers log after their work, so a call
       is entered as it finishes. */
    text t = { 0 };
    text_add(&t, "{\"fn\":");
    text_add_json_string(&t, fn);
    if (handle_id)
        text_addf(&t, ",\"h\":%d", handle_id);
    else
        text_add(&t, ",\"h\":null");
    text_add(&t, ",\"args\":[");
    if (c->args.data)
        text_add(&t, c->args.data);
    text_addf(&t, "],\"ret\":%s,\"thread\":%d", ret_json, lmd_current_thread());
    if (c->extra.data)
        text_add(&t, c->extra.data);
    text_add(&t, "}");
    free(c->args.data);
    free(c->extra.data);

    pthread_mutex_lock(&g_log_lock);
    if (g_log_len == g_log_cap) {
        g_log_cap = g_log_cap ? g_log_cap * 2 : 64;
        char **grown = realloc(g_log, g_log_cap * sizeof *g_log);
        if (!grown)
            abort();
        g_log = grown;
    }
    g_log[g_log_len++] = text_take(&t);
    pthread_mutex_unlock(&g_log_lock);
}

static void log_status(call_record *c, const char *fn, int handle_id, int status)
{
    char ret[16];
    snprintf(ret, sizeof ret, "%d", status);
    log_call(c, fn, handle_id, ret);
}

/* Negative forced statuses fail the call before it does anything; a forced
 * status >= 0 lets it work and replaces the 0 it returns. */
static int forced_status(enum fn_index fn, int *status)
{
    /* *status is filled in even when nothing is forced, so the result decides whether it counts.
       Unlike an armed burst, a forced status survives the call. */
    pthread_mutex_lock(&g_lock);
    int set = g_forced_set[fn];
    *status = g_forced_status[fn];
    pthread_mutex_unlock(&g_lock);
    return set;
}

static int success_status(enum fn_index fn)
{
    int status;
    return forced_status(fn, &status) ? status : 0;
}

static int forced_failure(enum fn_index fn, int *status)
{
    /* With -4 forced this is true and the caller returns -4 without doing its work. With 3 forced
       it is false, and the caller gets the 3 later from success_status. */
    return forced_status(fn, status) && *status < 0;
}

/* ------------------------------------------------------------------ */
/* The libmpv client functions                                          */

mpv_handle *mpv_create(void)
{
    mpv_handle *h = NULL;
    pthread_mutex_lock(&g_lock);
    if (g_create_null > 0) {
        g_create_null--;
    } else {
        h = checked_alloc(sizeof *h);
        handle_record *r = checked_alloc(sizeof *r);
        h->id = r->id = g_next_id++;
        h->record = r;
        r->handle = h;
        atomic_init(&r->callbacks, 0);
        /* New records go to the head, the order during_begin_newest depends on. */
        r->next = g_records;
        g_records = r;
        g_last_id = h->id;
        g_live++;
        /* The locks are made before g_lock is released, because from then on a control call can
           find the handle by its id and use them. */
        pthread_mutex_init(&h->callback_lock, NULL);
        pthread_mutex_init(&h->queue_lock, NULL);
        pthread_cond_init(&h->queue_ready, NULL);
        pthread_mutex_init(&h->options_lock, NULL);
        pthread_mutex_init(&h->storm_lock, NULL);
        atomic_init(&h->storm_stop, 0);
    }
    pthread_mutex_unlock(&g_lock);

    /* A failed create still uses up its armed burst: there is no handle
     * to aim it at. */
    if (h) {
        burst_join(during_begin(FN_CREATE, h));
    } else {
        int per_thread;
        during_take(FN_CREATE, &per_thread);
    }

    call_record c = { 0 };
    char ret[16] = "null";
    if (h)
        snprintf(ret, sizeof ret, "%d", h->id);
    log_call(&c, "mpv_create", h ? h->id : 0, ret);
    return h;
}

int mpv_initialize(mpv_handle *ctx)
{
    burst *during = during_begin(FN_INITIALIZE, ctx);
    int status;
    /* A forced status, negative or not, wins over g_initialize_status. Neither is remembered in
       the handle, so later calls work the same after a failed initialisation. */
    if (!forced_status(FN_INITIALIZE, &status)) {
        pthread_mutex_lock(&g_lock);
        status = g_initialize_status;
        pthread_mutex_unlock(&g_lock);
    }
    burst_join(during);
    call_record c = { 0 };
    log_status(&c, "mpv_initialize", ctx->id, status);
    return status;
}

/* Text form of an option value, NULL for formats the double does not take. */
static char *option_value_text(mpv_format format, void *data)
{
    /* data points at the value, so a string arrives as a char ** and a flag as an int *: a flag of
       1 gives "yes". The caller frees the result. */
    char buf[64];
    switch (format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return copy_text(*(char **)data ? *(char **)data : "");
    case MPV_FORMAT_FLAG:
        return copy_text(*(int *)data ? "yes" : "no");
    case MPV_FORMAT_INT64:
        snprintf(buf, sizeof buf, "%" PRId64, *(int64_t *)data);
        return copy_text(buf);
    case MPV_FORMAT_DOUBLE:
        snprintf(buf, sizeof buf, "%.17g", *(double *)data);
        return copy_text(buf);
    default:
        return NULL;
    }
}

int mpv_set_option(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    burst *during = during_begin(FN_SET_OPTION, ctx);
    /* Converted before the forced status is looked at, so the log shows the value offered even
       when the call is made to fail. */
    char *value = (name && data) ? option_value_text(format, data) : NULL;
    int status;
    if (!forced_failure(FN_SET_OPTION, &status)) {
        if (!name || !data)
            status = MPV_ERROR_INVALID_PARAMETER;
        else if (!value)
            status = MPV_ERROR_OPTION_FORMAT;
        else {
            options_put(ctx, name, value);
            status = success_status(FN_SET_OPTION);
        }
    }
    burst_join(during);
    call_record c = { 0 };
    arg_string(&c, name);
    arg_number(&c, format);
    arg_string(&c, value);
    log_status(&c, "mpv_set_option", ctx->id, status);
    free(value);
    return status;
}

/* mpv_set_option_string and mpv_set_property_string share one behaviour. */
static int set_string(enum fn_index fn, mpv_handle *ctx, const char *name, const char *data)
{
    /* The burst runs while the value is stored and is joined before the call is logged, so its
       callbacks are over when the function returns. */
    burst *during = during_begin(fn, ctx);
    int status;
    if (!forced_failure(fn, &status)) {
        if (!name || !data)
            status = MPV_ERROR_INVALID_PARAMETER;
        else {
            options_put(ctx, name, data);
            status = success_status(fn);
        }
    }
    burst_join(during);
    call_record c = { 0 };
    arg_string(&c, name);
    arg_string(&c, data);
    log_status(&c, k_fn_names[fn], ctx->id, status);
    return status;
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    return set_string(FN_SET_OPTION_STRING, ctx, name, data);
}

int mpv_set_property_string(mpv_handle *ctx, const char *name, const char *data)
{
    return set_string(FN_SET_PROPERTY_STRING, ctx, name, data);
}

int mpv_get_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    burst *during = during_begin(FN_GET_PROPERTY, ctx);
    char *value = NULL;
    int status;
    if (!forced_failure(FN_GET_PROPERTY, &status)) {
        if (!name || !data)
            status = MPV_ERROR_INVALID_PARAMETER;
        else if (format != MPV_FORMAT_STRING)
            status = MPV_ERROR_PROPERTY_FORMAT;
        else if (!(value = options_copy(ctx, name)))
            status = MPV_ERROR_PROPERTY_NOT_FOUND;
        else {
            /* An untracked string would be unknown to mpv_free and stay allocated, so it is
               registered before the caller can see it. */
            strings_track(value);
            *(char **)data = value;
            status = success_status(FN_GET_PROPERTY);
        }
    }
    burst_join(during);
    call_record c = { 0 };
    arg_string(&c, name);
    arg_number(&c, format);
    extra_string(&c, "out", value);
    log_status(&c, "mpv_get_property", ctx->id, status);
    return status;
}

/* Only strings this double handed out are freed; anything else is logged
 * with "known":false and left alone, so a test sees a double or foreign
 * free as a log entry rather than as heap corruption. */
void mpv_free(void *data)
{
    burst *during = during_begin_newest(FN_FREE);
    /* NULL counts as known, since freeing it is allowed. Untracking removes the address at once,
       so a second free of it is not found unless mpv_get_property has handed that address out
       again. */
    int known = data == NULL || strings_untrack(data);
    call_record c = { 0 };
    /* The text is copied into the record here, while it can still be read. An unknown pointer is
       not read and is logged as null. */
    arg_string(&c, (data && known) ? (const char *)data : NULL);
    extra_raw(&c, "known", known ? "true" : "false");
    if (data && known)
        free(data);
    burst_join(during);
    log_call(&c, "mpv_free", 0, "null");
}

int mpv_command_async(mpv_handle *ctx, uint64_t reply_userdata, const char **args)
{
    burst *during = during_begin(FN_COMMAND_ASYNC, ctx);
    call_record c = { 0 };
    for (const char **word = args; word && *word; word++)
        arg_string(&c, *word);
    int status;
    if (!forced_failure(FN_COMMAND_ASYNC, &status))
        status = (args && args[0]) ? success_status(FN_COMMAND_ASYNC) : MPV_ERROR_INVALID_PARAMETER;
    /* Two failures can be told apart: a negative status refuses the call and queues no reply,
       while g_reply_error lets it be accepted and puts the error into the reply. */
    if (status >= 0) {
        pthread_mutex_lock(&g_lock);
        int reply_error = g_reply_error;
        pthread_mutex_unlock(&g_lock);
        /* Queued before the wake-up, so a thread that the callback rouses finds the reply at once. */
        queue_push(ctx, MPV_EVENT_COMMAND_REPLY, reply_error, reply_userdata);
        fire_wakeup(ctx);
    }
    burst_join(during);
    char id[32];
    snprintf(id, sizeof id, "%" PRIu64, reply_userdata);
    extra_raw(&c, "id", id);
    log_status(&c, "mpv_command_async", ctx->id, status);
    return status;
}

void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d)
{
    /* An armed burst races the swap from other threads, as libmpv's core
     * may; the mutex must still keep the old callback from running after
     * this returns. */
    burst *during = during_begin(FN_SET_WAKEUP_CALLBACK, ctx);
    pthread_mutex_lock(&ctx->callback_lock);
    ctx->callback = cb;
    ctx->callback_ctx = d;
    if (cb) {
        /* The new callback runs once straight away, on the calling thread and under the lock, so
           events queued while none was set are not overlooked. A NULL cb just removes the old one. */
        cb(d);
        atomic_fetch_add(&ctx->record->callbacks, 1);
    }
    pthread_mutex_unlock(&ctx->callback_lock);
    burst_join(during);
    call_record c = { 0 };
    arg_pointer(&c, (const void *)(uintptr_t)cb);
    arg_pointer(&c, d);
    log_call(&c, "mpv_set_wakeup_callback", ctx->id, "null");
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout)
{
    burst *during = during_begin(FN_WAIT_EVENT, ctx);
    queued_event *e = queue_pop(ctx, timeout);
    /* The handle has one event that each call reuses, so an earlier result now shows the new
       state. With nothing queued it reads MPV_EVENT_NONE; the returned pointer is not NULL. */
    memset(&ctx->current, 0, sizeof ctx->current);
    ctx->current.event_id = MPV_EVENT_NONE;
    if (e) {
        ctx->current.event_id = e->event_id;
        ctx->current.error = e->error;
        ctx->current.reply_userdata = e->reply_userdata;
        ctx->current.data = event_payload(ctx, e->event_id);
        free(e);
    }
    burst_join(during);
    call_record c = { 0 };
    arg_real(&c, timeout);
    if (e) {
        char id[32];
        snprintf(id, sizeof id, "%" PRIu64, ctx->current.reply_userdata);
        extra_raw(&c, "id", id);
    }
    char ret[16];
    /* The event's number is logged as the result. A wait that blocks enters the log when it ends,
       not when it starts. */
    snprintf(ret, sizeof ret, "%d", (int)ctx->current.event_id);
    log_call(&c, "mpv_wait_event", ctx->id, ret);
    return &ctx->current;
}

static void handle_free(mpv_handle *h)
{
    /* No other thread may reach the handle by now, so the lists are walked without their locks.
       The record stays behind for lmd_reset to free. */
    while (h->queue_head) {
        queued_event *next = h->queue_head->next;
        free(h->queue_head);
        h->queue_head = next;
    }
    while (h->options) {
        option_entry *next = h->options->next;
        free(h->options->name);
        free(h->options->value);
        free(h->options);
        h->options = next;
    }
    pthread_mutex_destroy(&h->callback_lock);
    pthread_mutex_destroy(&h->queue_lock);
    pthread_cond_destroy(&h->queue_ready);
    pthread_mutex_destroy(&h->options_lock);
    pthread_mutex_destroy(&h->storm_lock);
    free(h);
}

/* Wake-ups that arrive while the handle shuts down are what catches a
 * callback still pointing at state the add-on already released, so they
 * are fired for certain before the handle goes. */
void mpv_terminate_destroy(mpv_handle *ctx)
{
    /* Kept for the log entry, which is written after the handle is freed. */
    int id = ctx->id;
    burst *during = during_begin(FN_TERMINATE_DESTROY, ctx);

    pthread_mutex_lock(&g_lock);
    int threads = g_terminate_threads, per_thread = g_terminate_per_thread;
    if (threads > 0)
        ctx->record->users++;
    pthread_mutex_unlock(&g_lock);
    if (threads > 0)
        burst_join(burst_start_pinned(ctx, threads, per_thread));
    /* This join has to come before the wait below: the burst's own pin counts as a user and would
       keep that wait from ending. */
    burst_join(during);

    /* From here on lmd_* calls no longer find the handle; wait for the ones
     * already inside it. */
    pthread_mutex_lock(&g_lock);
    /* With the field cleared under g_lock no new user gets in, and pthread_cond_wait drops the
       lock so that the present ones can release the handle. */
    ctx->record->handle = NULL;
    g_live--;
    while (ctx->record->users > 0)
        pthread_cond_wait(&g_users_gone, &g_lock);
    pthread_mutex_unlock(&g_lock);

    /* Whether the window libmpv was given still exists as it terminates:
     * tells the order in which the add-on tears a player down. */
    char *wid = options_copy(ctx, "wid");
    /* null when no wid was set; otherwise whether lmd_window_exists still finds that window. */
    const char *wid_exists = wid ? (lmd_window_exists(wid) ? "true" : "false") : "null";
    free(wid);

    /* Storm threads hold no pin, so the wait above does not cover them. They fire until they are
       joined here, which must happen before the memory goes. */
    storm_stop_all(ctx);
    handle_free(ctx);

    call_record c = { 0 };
    extra_raw(&c, "widExists", wid_exists);
    log_call(&c, "mpv_terminate_destroy", id, "null");
}

/* ------------------------------------------------------------------ */
/* Control interface                                                    */

int lmd_reset(void)
{
    /* Live handles, their storms and unfreed strings are left as they are. g_forced_status needs
       no clearing, as its values are not used while the flags are 0. */
    pthread_mutex_lock(&g_lock);
    g_create_null = 0;
    g_initialize_status = 0;
    g_reply_error = 0;
    g_terminate_threads = g_terminate_per_thread = 0;
    memset(g_forced_set, 0, sizeof g_forced_set);
    memset(g_during_threads, 0, sizeof g_during_threads);
    memset(g_during_per_thread, 0, sizeof g_during_per_thread);
    int highest_live = 0;
    /* link points at the pointer that leads to the current record, so the first record and a later
       one are unlinked by the same assignment. */
    handle_record **link = &g_records;
    while (*link) {
        handle_record *r = *link;
        if (r->handle) {
            if (r->id > highest_live)
                highest_live = r->id;
            link = &r->next;
        } else {
            *link = r->next;
            free(r);
        }
    }
    /* Numbering goes on above the live handles: with handle 3 still alive the next is 4, and with
       none alive it is 1. */
    g_next_id = highest_live + 1;
    g_last_id = 0;
    int live = g_live;
    pthread_mutex_unlock(&g_lock);
    lmd_clear_log();
    return live;
}

void lmd_set_create_null(int count)
{
    pthread_mutex_lock(&g_lock);
    g_create_null = count;
    pthread_mutex_unlock(&g_lock);
}

void lmd_set_initialize_status(int status)
{
    pthread_mutex_lock(&g_lock);
    g_initialize_status = status;
    pthread_mutex_unlock(&g_lock);
}

int lmd_force_status(const char *fn, int status)
{
    /* -1 for an unknown function or one that returns no status, such as mpv_free; nothing is
       changed then. */
    int i = fn_lookup(fn);
    if (i < 0 || !k_fn_forceable[i])
        return -1;
    pthread_mutex_lock(&g_lock);
    g_forced_set[i] = 1;
    g_forced_status[i] = status;
    pthread_mutex_unlock(&g_lock);
    return 0;
}

void lmd_clear_status(const char *fn)
{
    /* NULL clears the forced status of every function, and an unknown name is ignored. The status
       from lmd_set_initialize_status stays. */
    pthread_mutex_lock(&g_lock);
    if (!fn)
        memset(g_forced_set, 0, sizeof g_forced_set);
    else if (fn_lookup(fn) >= 0)
        g_forced_set[fn_lookup(fn)] = 0;
    pthread_mutex_unlock(&g_lock);
}

void lmd_set_reply_error(int error)
{
    pthread_mutex_lock(&g_lock);
    g_reply_error = error;
    pthread_mutex_unlock(&g_lock);
}

int lmd_queue_events(int handle_id, int count, int event_id)
{
    /* The batch gets one wake-up, after its last event: a count of 3 queues three events and fires
       once, so the receiver has to drain the queue. A count of 0 or less queues nothing. */
    mpv_handle *h = acquire_handle(handle_id);
    if (!h)
        return -1;
    for (int i = 0; i < count; i++)
        queue_push(h, event_id, 0, 0);
    if (count > 0)
        fire_wakeup(h);
    release_handle(h);
    return count > 0 ? count : 0;
}

int lmd_pending_events(int handle_id)
{
    mpv_handle *h = acquire_handle(handle_id);
    if (!h)
        return -1;
    pthread_mutex_lock(&h->queue_lock);
    int pending = h->queue_length;
    pthread_mutex_unlock(&h->queue_lock);
    release_handle(h);
    return pending;
}

long lmd_fire_wakeups(int handle_id, int threads, int per_thread)
{
    mpv_handle *h = acquire_handle(handle_id);
    if (!h)
        return -1;
    /* Waits for the burst to end and returns how many callbacks it ran. burst_join gives back the
       pin taken above, so release_handle is not called here. */
    return burst_join(burst_start_pinned(h, threads, per_thread));
}

int lmd_wakeups_during(const char *fn, int threads, int per_thread)
{
    int i = fn_lookup(fn);
    if (i < 0)
        return -1;
    /* Arming again replaces a burst that has not been used yet, and 0 threads disarms it. */
    pthread_mutex_lock(&g_lock);
    g_during_threads[i] = threads;
    g_during_per_thread[i] = per_thread;
    pthread_mutex_unlock(&g_lock);
    return 0;
}

void lmd_terminate_wakeups(int threads, int per_thread)
{
    pthread_mutex_lock(&g_lock);
    g_terminate_threads = threads;
    g_terminate_per_thread = per_thread;
    pthread_mutex_unlock(&g_lock);
}

int lmd_start_storm(int handle_id, int threads)
{
    mpv_handle *h = acquire_handle(handle_id);
    if (!h)
        return -1;
    pthread_mutex_lock(&h->storm_lock);
    /* A storm already running is added to: with 2 threads running and 3 asked for, there is room
       for 6 and 5 are used. The spare slot keeps the size above 0, for which realloc may return
       NULL. */
    pthread_t *grown = realloc(h->storm_threads, sizeof(pthread_t) * (size_t)(h->storm_count + (threads > 0 ? threads : 0) + 1));
    if (!grown)
        abort();
    h->storm_threads = grown;
    for (int i = 0; i < threads; i++)
        if (pthread_create(&h->storm_threads[h->storm_count], NULL, storm_thread, h) == 0)
            h->storm_count++;
    pthread_mutex_unlock(&h->storm_lock);
    /* The storm keeps no pin; with one, mpv_terminate_destroy would wait forever for threads that
       it stops itself later on. */
    release_handle(h);
    return 0;
}

int lmd_stop_storm(int handle_id)
{
    mpv_handle *h = acquire_handle(handle_id);
    if (!h)
        return -1;
    int stopped = storm_stop_all(h);
    release_handle(h);
    return stopped;
}

char *lmd_log_json(void)
{
    text t = { 0 };
    text_add(&t, "[");
    /* The entries are copied under the lock, so lmd_clear_log cannot free one meanwhile. The
       caller gives the result to lmd_free_text. */
    pthread_mutex_lock(&g_log_lock);
    for (size_t i = 0; i < g_log_len; i++) {
        if (i)
            text_add(&t, ",\n");
        text_add(&t, g_log[i]);
    }
    pthread_mutex_unlock(&g_log_lock);
    text_add(&t, "]");
    return text_take(&t);
}

void lmd_free_text(char *text)
{
    /* Frees with the allocator that made the text; on Windows a program and a DLL may each have a
       heap of their own. */
    free(text);
}

void lmd_clear_log(void)
{
    pthread_mutex_lock(&g_log_lock);
    for (size_t i = 0; i < g_log_len; i++)
        free(g_log[i]);
    /* The array itself is kept, with its capacity, for the next entries. */
    g_log_len = 0;
    pthread_mutex_unlock(&g_log_lock);
}

int lmd_live_handles(void)
{
    pthread_mutex_lock(&g_lock);
    int live = g_live;
    pthread_mutex_unlock(&g_lock);
    return live;
}

int lmd_last_handle_id(void)
{
    pthread_mutex_lock(&g_lock);
    int id = g_last_id;
    pthread_mutex_unlock(&g_lock);
    return id;
}

long lmd_callback_count(int handle_id)
{
    pthread_mutex_lock(&g_lock);
    /* Destroyed handles are found too until lmd_reset removes their records; after that the result
       is -1, as for an unknown id. */
    handle_record *r = find_record(handle_id);
    long count = r ? atomic_load(&r->callbacks) : -1;
    pthread_mutex_unlock(&g_lock);
    return count;
}

int lmd_unfreed_strings(void)
{
    /* Counts the strings from mpv_get_property that mpv_free has not taken back. lmd_reset does
       not clear them, so they carry over. */
    pthread_mutex_lock(&g_strings_lock);
    int count = (int)g_strings_len;
    pthread_mutex_unlock(&g_strings_lock);
    return count;
}
