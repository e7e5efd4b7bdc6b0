// OGL_record_calls: every GL function the program links to directly, one
// line each, for the recording layer (OGL_record). The build wraps each
// name listed here at link time (-Wl,--wrap=NAME, read from this file by
// CMakeLists.txt), so a call to it anywhere in the program passes through
// the layer; the layering test fails when a program imports a GL function
// missing from this list.
// Each line: X(kind, return type, name, (parameters), (call arguments),
// (what the frame signature takes of them)).
//   draw    changes what the frame draws: its arguments are mixed in
//   get     asks GL something and changes nothing: not mixed
//   read    reads pixels of a framebuffer: mixed, and counted as a read
//   upload  changes the contents of a texture or of the screen from client
//           memory: every call counts as a change (its bytes are not hashed)
// Hashed pointer arguments name their element count: OGL_rec_n(p, n).
// No include guard: the includer defines X around it.

X(draw, void, glActiveTexture, (GLenum a), (a), (a))
X(draw, void, glAlphaFunc, (GLenum a, GLclampf b), (a, b), (a, b))
X(draw, void, glBegin, (GLenum a), (a), (a))
X(draw, void, glBindTexture, (GLenum a, GLuint b), (a, b), (a, b))
X(draw, void, glBlendFunc, (GLenum a, GLenum b), (a, b), (a, b))
X(draw, void, glClear, (GLbitfield a), (a), (a))
X(draw, void, glClearColor, (GLclampf a, GLclampf b, GLclampf c, GLclampf d), (a, b, c, d), (a, b, c, d))
X(draw, void, glClearDepth, (GLclampd a), (a), (a))
X(draw, void, glColor3fv, (const GLfloat* v), (v), (OGL_rec_n(v, 3)))
X(draw, void, glColor4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d), (a, b, c, d))
X(draw, void, glColorMaterial, (GLenum a, GLenum b), (a, b), (a, b))
X(read, void, glCopyTexSubImage2D, (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h),
  (a, b, c, d, e, f, g, h), (a, b, c, d, e, f, g, h))
X(draw, void, glCullFace, (GLenum a), (a), (a))
X(draw, void, glDeleteTextures, (GLsizei n, const GLuint* v), (n, v), (n, OGL_rec_n(v, n)))
X(draw, void, glDepthFunc, (GLenum a), (a), (a))
X(draw, void, glDepthMask, (GLboolean a), (a), (a))
X(draw, void, glDisable, (GLenum a), (a), (a))
X(draw, void, glDisableClientState, (GLenum a), (a), (a))
// NOTE: the arrays a client-array draw reads are not known here: each such
// draw counts as a change.
X(upload, void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c), (a, b, c))
X(draw, void, glDrawBuffer, (GLenum a), (a), (a))
X(upload, void, glDrawPixels, (GLsizei a, GLsizei b, GLenum c, GLenum d, const GLvoid* p), (a, b, c, d, p),
  (a, b, c, d))
X(draw, void, glEnable, (GLenum a), (a), (a))
X(draw, void, glEnableClientState, (GLenum a), (a), (a))
X(draw, void, glEnd, (), (), ())
X(draw, void, glEndList, (), (), ())
X(draw, void, glFeedbackBuffer, (GLsizei a, GLenum b, GLfloat* p), (a, b, p), (a, b))
X(get, void, glFinish, (), (), ())
X(get, void, glFlush, (), (), ())
X(draw, void, glFogi, (GLenum a, GLint b), (a, b), (a, b))
X(draw, void, glFrontFace, (GLenum a), (a), (a))
X(draw, void, glFrustum, (GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f),
  (a, b, c, d, e, f), (a, b, c, d, e, f))
X(get, void, glGenTextures, (GLsizei n, GLuint* v), (n, v), ())
X(get, void, glGetDoublev, (GLenum a, GLdouble* v), (a, v), ())
X(get, GLenum, glGetError, (), (), ())
X(get, void, glGetFloatv, (GLenum a, GLfloat* v), (a, v), ())
X(get, void, glGetIntegerv, (GLenum a, GLint* v), (a, v), ())
X(get, const GLubyte*, glGetString, (GLenum a), (a), ())
X(get, void, glGetTexImage, (GLenum a, GLint b, GLenum c, GLenum d, GLvoid* p), (a, b, c, d, p), ())
X(get, void, glGetTexLevelParameteriv, (GLenum a, GLint b, GLenum c, GLint* v), (a, b, c, v), ())
X(get, void, glGetTexParameteriv, (GLenum a, GLenum b, GLint* v), (a, b, v), ())
X(draw, void, glHint, (GLenum a, GLenum b), (a, b), (a, b))
X(get, GLboolean, glIsEnabled, (GLenum a), (a), ())
X(get, GLboolean, glIsTexture, (GLuint a), (a), ())
X(draw, void, glLightModelfv, (GLenum a, const GLfloat* v), (a, v), (a, OGL_rec_n(v, OGL_rec_param_count(a))))
X(draw, void, glLightfv, (GLenum l, GLenum a, const GLfloat* v), (l, a, v),
  (l, a, OGL_rec_n(v, OGL_rec_param_count(a))))
X(draw, void, glLoadIdentity, (), (), ())
X(draw, void, glLoadMatrixd, (const GLdouble* m), (m), (OGL_rec_n(m, 16)))
X(draw, void, glMaterialf, (GLenum a, GLenum b, GLfloat c), (a, b, c), (a, b, c))
X(draw, void, glMaterialfv, (GLenum f, GLenum a, const GLfloat* v), (f, a, v),
  (f, a, OGL_rec_n(v, OGL_rec_param_count(a))))
X(draw, void, glMatrixMode, (GLenum a), (a), (a))
X(draw, void, glMultMatrixd, (const GLdouble* m), (m), (OGL_rec_n(m, 16)))
X(draw, void, glNormal3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c), (a, b, c))
X(draw, void, glNormal3fv, (const GLfloat* v), (v), (OGL_rec_n(v, 3)))
X(draw, void, glOrtho, (GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f),
  (a, b, c, d, e, f), (a, b, c, d, e, f))
X(draw, void, glPixelStorei, (GLenum a, GLint b), (a, b), (a, b))
X(draw, void, glPointSize, (GLfloat a), (a), (a))
X(draw, void, glPolygonOffset, (GLfloat a, GLfloat b), (a, b), (a, b))
X(draw, void, glPopMatrix, (), (), ())
X(draw, void, glPushMatrix, (), (), ())
X(draw, void, glReadBuffer, (GLenum a), (a), (a))
X(read, void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, GLvoid* p),
  (a, b, c, d, e, f, p), (a, b, c, d, e, f))
X(draw, GLint, glRenderMode, (GLenum a), (a), (a))
X(draw, void, glRotated, (GLdouble a, GLdouble b, GLdouble c, GLdouble d), (a, b, c, d), (a, b, c, d))
X(draw, void, glRotatef, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d), (a, b, c, d))
X(draw, void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d), (a, b, c, d))
X(draw, void, glShadeModel, (GLenum a), (a), (a))
X(draw, void, glTexCoord2f, (GLfloat a, GLfloat b), (a, b), (a, b))
X(draw, void, glTexCoord2fv, (const GLfloat* v), (v), (OGL_rec_n(v, 2)))
X(draw, void, glTexEnvf, (GLenum a, GLenum b, GLfloat c), (a, b, c), (a, b, c))
X(draw, void, glTexEnvfv, (GLenum a, GLenum b, const GLfloat* v), (a, b, v),
  (a, b, OGL_rec_n(v, OGL_rec_param_count(b))))
X(draw, void, glTexEnvi, (GLenum a, GLenum b, GLint c), (a, b, c), (a, b, c))
X(draw, void, glTexGeni, (GLenum a, GLenum b, GLint c), (a, b, c), (a, b, c))
X(upload, void, glTexImage2D,
  (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const GLvoid* p),
  (a, b, c, d, e, f, g, h, p), (a, b, c, d, e, f, g, h))
X(draw, void, glTexParameterf, (GLenum a, GLenum b, GLfloat c), (a, b, c), (a, b, c))
X(draw, void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c), (a, b, c))
X(upload, void, glTexSubImage2D,
  (GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const GLvoid* p),
  (a, b, c, d, e, f, g, h, p), (a, b, c, d, e, f, g, h))
X(draw, void, glTranslated, (GLdouble a, GLdouble b, GLdouble c), (a, b, c), (a, b, c))
X(draw, void, glTranslatef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c), (a, b, c))
X(draw, void, glVertex2d, (GLdouble a, GLdouble b), (a, b), (a, b))
X(draw, void, glVertex2f, (GLfloat a, GLfloat b), (a, b), (a, b))
X(draw, void, glVertex3d, (GLdouble a, GLdouble b, GLdouble c), (a, b, c), (a, b, c))
X(draw, void, glVertex3f, (GLfloat a, GLfloat b, GLfloat c), (a, b, c), (a, b, c))
X(draw, void, glVertex3fv, (const GLfloat* v), (v), (OGL_rec_n(v, 3)))
X(draw, void, glVertexPointer, (GLint a, GLenum b, GLsizei c, const GLvoid* p), (a, b, c, p), (a, b, c))
X(draw, void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d), (a, b, c, d))
X(draw, void, glWindowPos2i, (GLint a, GLint b), (a, b), (a, b))
