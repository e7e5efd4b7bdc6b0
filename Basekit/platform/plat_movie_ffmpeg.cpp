// plat_movie_ffmpeg: the movie backend over FFmpeg's libraries: the QuickTime
// muxer of libavformat writing through our own exclusive file descriptor,
// libavcodec's JPEG encoder, libswscale for the A,R,G,B to Y'CbCr step.
// Leaves out: sound, other codecs, edits other than one track from time 0,
// and Mac file metadata (type and creator codes have no place on Linux).
// Built without the libraries, every step answers ENOSYS and
// PLAT_movie_available answers 0.
#include "plat_movie.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#if SKY_HAVE_MOVIE
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

// [SECTION] types
struct plat_movie {
    std::string path;               // the file
    pthread_t   owner;              // the thread that may use the movie
    int         owned = 0;          // 0 while detached
    int         fd = -1;            // our exclusive descriptor; -1 none
    int         created = 0;        // the file was made by us
    int         complete = 0;       // the index was written and the file closed
    int         width = 0, height = 0;  // px
    int         time_scale = 600;   // units per second
    int         samples = 0;        // samples added
    long        duration = 0;       // their total duration, time units
    int         has_packet = 0;     // a compressed frame waits for its sample
    AVFormatContext* fmt = nullptr;
    AVIOContext*     io = nullptr;
    AVStream*        stream = nullptr;
    AVCodecContext*  codec = nullptr;
    SwsContext*      sws = nullptr;
    AVFrame*         frame = nullptr;
    AVPacket*        packet = nullptr;
};

// The libraries' own messages stay quiet: every failure comes back as a
// code that the caller reports.
static void quiet_library_log()
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] { av_log_set_level(AV_LOG_FATAL); });
}

static bool owns(const plat_movie* m) { return m && m->owned && pthread_equal(m->owner, pthread_self()); }

int PLAT_movie_available()
{
    quiet_library_log();
    return avcodec_find_encoder(AV_CODEC_ID_MJPEG) && av_guess_format("mov", nullptr, nullptr) ? 1 : 0;
}

// [SECTION] file access
// The muxer writes and seeks through our descriptor, so the file is ours
// from an exclusive create on and a write error (a full disk, a size limit)
// comes back as the errno it was.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
typedef const uint8_t write_byte;
#else
typedef uint8_t write_byte;
#endif

static int write_all(void* opaque, write_byte* buf, int size)
{
    plat_movie* m = static_cast<plat_movie*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(m->fd, buf + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += int(n);
    }
    return size;
}

static int64_t seek_fd(void* opaque, int64_t offset, int whence)
{
    plat_movie* m = static_cast<plat_movie*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(m->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t r = ::lseek(m->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : int64_t(r);
}

// [SECTION] opening
int PLAT_movie_spec(const std::string& path, plat_movie** out)
{
    *out = nullptr;
    quiet_library_log();
    plat_movie* m = new plat_movie;
    m->path = path;
    m->owner = pthread_self();
    m->owned = 1;
    const int r = avformat_alloc_output_context2(&m->fmt, nullptr, "mov", path.c_str());
    if (r < 0 || !m->fmt) {
        delete m;
        return r < 0 ? r : AVERROR(ENOMEM);
    }
    *out = m;
    return 0;
}

int PLAT_movie_create_file(plat_movie* m)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    m->fd = ::open(m->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m->fd < 0) return errno == EEXIST ? plat_movie_err_exists : AVERROR(errno);
    m->created = 1;
    const int buffer_size = 64 * 1024;
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
    if (buffer) m->io = avio_alloc_context(buffer, buffer_size, 1, m, nullptr, write_all, seek_fd);
    if (!m->io) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    m->fmt->pb = m->io;
    m->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    return 0;
}

int PLAT_movie_new_track(plat_movie* m, int width, int height, int time_scale)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (width < 1 || height < 1 || time_scale < 1) return AVERROR(EINVAL);
    m->stream = avformat_new_stream(m->fmt, nullptr);
    if (!m->stream) return AVERROR(ENOMEM);
    m->width = width;
    m->height = height;
    m->time_scale = time_scale;
    m->stream->time_base = AVRational{1, time_scale};
    AVCodecParameters* p = m->stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_MJPEG;
    p->width = width;
    p->height = height;
    p->format = AV_PIX_FMT_YUVJ420P;
    p->color_range = AVCOL_RANGE_JPEG;
    return 0;
}

int PLAT_movie_begin_edits(plat_movie* m)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->io || !m->stream) return AVERROR(EINVAL);
    // NOTE: left alone, the muxer doubles a small time scale until it reaches
    // 10000; the movie's media keeps the 600 units its samples are timed in.
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "video_track_timescale", m->time_scale, 0);
    const int r = avformat_write_header(m->fmt, &options);
    av_dict_free(&options);
    if (r < 0) return r;
    return m->io->error < 0 ? m->io->error : 0;
}

int PLAT_movie_compress_begin(plat_movie* m, int quality)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    const AVCodec* jpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!jpeg) return AVERROR_ENCODER_NOT_FOUND;
    m->codec = avcodec_alloc_context3(jpeg);
    if (!m->codec) return AVERROR(ENOMEM);
    m->codec->width = m->width;
    m->codec->height = m->height;
    m->codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    m->codec->color_range = AVCOL_RANGE_JPEG;
    m->codec->time_base = AVRational{1, m->time_scale};
    // Quality 0..1023 onto the JPEG quantiser scale 14..2 (512: 8).
    if (quality < 0) quality = 0;
    if (quality > 1023) quality = 1023;
    m->codec->flags |= AV_CODEC_FLAG_QSCALE;
    m->codec->global_quality = FF_QP2LAMBDA * (2 + (1023 - quality) * 12 / 1023);
    return avcodec_open2(m->codec, jpeg, nullptr);
}

int PLAT_movie_compress_buffers(plat_movie* m)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->codec) return AVERROR(EINVAL);
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!m->frame || !m->packet) return AVERROR(ENOMEM);
    m->frame->format = AV_PIX_FMT_YUVJ420P;
    m->frame->width = m->width;
    m->frame->height = m->height;
    const int r = av_frame_get_buffer(m->frame, 0);
    if (r < 0) return r;
    m->sws = sws_getContext(m->width, m->height, AV_PIX_FMT_ARGB, m->width, m->height, AV_PIX_FMT_YUVJ420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
    return m->sws ? 0 : AVERROR(ENOMEM);
}

// [SECTION] frames
int PLAT_movie_compress_frame(plat_movie* m, const unsigned char* argb)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->sws || !argb) return AVERROR(EINVAL);
    int r = av_frame_make_writable(m->frame);
    if (r < 0) return r;
    const uint8_t* src[1] = {argb};
    const int stride[1] = {m->width * 4};
    sws_scale(m->sws, src, stride, 0, m->height, m->frame->data, m->frame->linesize);
    m->frame->pts = m->samples;
    m->frame->quality = m->codec->global_quality;
    r = avcodec_send_frame(m->codec, m->frame);
    if (r < 0) return r;
    av_packet_unref(m->packet);
    r = avcodec_receive_packet(m->codec, m->packet);
    if (r < 0) return r;
    m->has_packet = 1;
    return 0;
}

int PLAT_movie_add_sample(plat_movie* m, int duration)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->has_packet || duration < 1) return AVERROR(EINVAL);
    const AVRational units = {1, m->time_scale};
    m->packet->stream_index = m->stream->index;
    m->packet->pts = m->packet->dts = m->duration;
    m->packet->duration = duration;
    m->packet->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(m->packet, units, m->stream->time_base);
    int r = av_write_frame(m->fmt, m->packet);
    av_packet_unref(m->packet);
    m->has_packet = 0;
    if (r >= 0 && m->io->error < 0) r = m->io->error;
    if (r < 0) return r;
    ++m->samples;
    m->duration += duration;
    return 0;
}

// [SECTION] finishing
void PLAT_movie_compress_end(plat_movie* m)
{
    if (!m) return;
    avcodec_free_context(&m->codec);
    sws_freeContext(m->sws);
    m->sws = nullptr;
    av_frame_free(&m->frame);
    av_packet_free(&m->packet);
    m->has_packet = 0;
}

int PLAT_movie_end_edits(plat_movie* m)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->io) return AVERROR(EINVAL);
    avio_flush(m->io);
    return m->io->error < 0 ? m->io->error : 0;
}

int PLAT_movie_insert_media(plat_movie* m)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->stream) return AVERROR(EINVAL);
    m->stream->duration = av_rescale_q(m->duration, AVRational{1, m->time_scale}, m->stream->time_base);
    return 0;
}

int PLAT_movie_add_resource(plat_movie* m)
{
    if (!owns(m)) return plat_movie_err_not_owner;
    if (!m->io) return AVERROR(EINVAL);
    int r = av_write_trailer(m->fmt);
    if (r < 0) return r;
    avio_flush(m->io);
    if (m->io->error < 0) return m->io->error;
    const int fd = m->fd;
    m->fd = -1;
    if (::close(fd) != 0) return AVERROR(errno);
    m->complete = 1;
    return 0;
}

void PLAT_movie_dispose(plat_movie* m)
{
    if (!m) return;
    PLAT_movie_compress_end(m);
    if (m->fmt) {
        m->fmt->pb = nullptr;
        avformat_free_context(m->fmt);
    }
    if (m->io) {
        av_freep(&m->io->buffer);
        avio_context_free(&m->io);
    }
    if (m->fd >= 0) ::close(m->fd);
    if (m->created && !m->complete) ::unlink(m->path.c_str());
    delete m;
}

// [SECTION] facts
std::string PLAT_movie_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

#else  // built without the libraries

struct plat_movie {
    pthread_t owner;
    int       owned = 0;
};

static const int no_library = -ENOSYS;

int PLAT_movie_available() { return 0; }
int PLAT_movie_spec(const std::string&, plat_movie** out)
{
    *out = nullptr;
    return no_library;
}
int PLAT_movie_create_file(plat_movie*) { return no_library; }
int PLAT_movie_new_track(plat_movie*, int, int, int) { return no_library; }
int PLAT_movie_begin_edits(plat_movie*) { return no_library; }
int PLAT_movie_compress_begin(plat_movie*, int) { return no_library; }
int PLAT_movie_compress_buffers(plat_movie*) { return no_library; }
int PLAT_movie_compress_frame(plat_movie*, const unsigned char*) { return no_library; }
int PLAT_movie_add_sample(plat_movie*, int) { return no_library; }
void PLAT_movie_compress_end(plat_movie*) {}
int PLAT_movie_end_edits(plat_movie*) { return no_library; }
int PLAT_movie_insert_media(plat_movie*) { return no_library; }
int PLAT_movie_add_resource(plat_movie*) { return no_library; }
void PLAT_movie_dispose(plat_movie* m) { delete m; }
std::string PLAT_movie_error_text(int code) { return std::strerror(-code); }

#endif

// [SECTION] ownership and facts (both builds)
void PLAT_movie_attach(plat_movie* m)
{
    if (!m) return;
    m->owner = pthread_self();
    m->owned = 1;
}

void PLAT_movie_detach(plat_movie* m)
{
    if (m) m->owned = 0;
}

#if SKY_HAVE_MOVIE
int PLAT_movie_samples(const plat_movie* m) { return m ? m->samples : 0; }
long PLAT_movie_duration(const plat_movie* m) { return m ? m->duration : 0; }
#else
int PLAT_movie_samples(const plat_movie*) { return 0; }
long PLAT_movie_duration(const plat_movie*) { return 0; }
#endif
