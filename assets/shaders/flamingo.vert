#version 400 core

in vec3 a_Position;
in vec4 a_Color;
in vec2 a_Texcoord0;
in vec3 a_Normal;
in mat4 a_ModelMatrix; // per instance

out vec4 v_Color;
out vec3 v_Normal;
out vec2 v_Texcoord;
out vec4 v_SunDirection;
out float v_ColorMul;

layout(std140) uniform FrameData {
    mat4 u_View;
    mat4 u_Projection;
    mat4 u_ViewProjection;
    vec4 u_CameraPosition;
    vec4 u_SunDirection;
    vec4 u_Time;
};

void main() {
    gl_Position = u_ViewProjection * a_ModelMatrix * vec4(a_Position, 1.0);
    v_Color = a_Color;
    v_Normal = (a_ModelMatrix * vec4(a_Normal, 0.0)).xyz;
    v_Texcoord = a_Texcoord0;// + sin(u_Time.x + (gl_Position.x + gl_Position.y));
    v_SunDirection = u_SunDirection;

    v_ColorMul = clamp(u_Time.z, 0.0, 1.0) * clamp((208.0 - u_Time.z) * 0.125, 0.0, 1.0);
}
